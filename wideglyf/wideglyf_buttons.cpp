// wideglyf's buttons: the shared ten with the paged store's save, and the two
// page turns.
#include "wideglyf_buttons.h"

#include "button_bar.h"
#include "code_table.h"
#include "paged_font_store.h"

namespace {

const Button PageButtons[] = {
    {512, 96, PreviousPage, 1, " P R E V "},
    {512, 128, NextPage, 1, " N E X T "},
};

}  // namespace

void InstallWideglyfButtons() { InstallProgramButtons(SavePagedFont, PageButtons, 2); }
