// slimglyf's buttons: the shared ten, with the whole-file store's save.
#include "slimglyf/slimglyf_buttons.h"

#include "core/button_bar.h"
#include "slimglyf/whole_font_store.h"

void InstallSlimglyfButtons() { InstallProgramButtons(SaveWholeFont, nullptr, 0); }
