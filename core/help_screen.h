// Help on screen: F1 shows the program's keys and buttons in a panel over
// the information panel and the grid; the next key or press closes it, doing
// nothing else, and the screen comes back as it was.
#pragma once

#include <cstdint>

// 1 while the panel is shown.
extern int16_t HelpShown;

// F1: draws the panel over a copy of the screen kept to put back; 0, as
// nothing else is to be redrawn over it.
int16_t ShowHelp();
// Puts back the screen as it was before the panel.
void CloseHelp();
