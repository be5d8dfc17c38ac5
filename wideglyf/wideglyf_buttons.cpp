// wideglyf's buttons: the shared ten with the paged store's save, and the two
// page turns.
#include "wideglyf/wideglyf_buttons.h"

#include "core/button_bar.h"
#include "wideglyf/code_table.h"
#include "wideglyf/paged_font_store.h"

namespace {

const Button PageButtons[] = {
    {512, 96, PreviousPage, 1, " P R E V "},
    {512, 128, NextPage, 1, " N E X T "},
};

}  // namespace

void InstallWideglyfButtons() { InstallProgramButtons(SavePagedFont, PageButtons, 2); }
