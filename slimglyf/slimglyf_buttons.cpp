// slimglyf's buttons: the shared ten, with the whole-file store's save.
#include "slimglyf_buttons.h"

#include "button_bar.h"
#include "whole_font_store.h"

void InstallSlimglyfButtons() { InstallProgramButtons(SaveWholeFont, nullptr, 0); }
