// Help on screen: F1 shows the program's keys and buttons in a panel over
// the information panel, the grid and the preview, however tall the glyph;
// the next key or press closes it, doing nothing else, and the screen comes
// back as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 1 while the panel is shown.
extern int16_t HelpShown;

// F1: draws the panel over a copy of the screen kept to put back; 0, as
// nothing else is to be redrawn over it.
int16_t ShowHelp();
// Puts back the screen as it was before the panel.
void CloseHelp();

// The program's keys, one a line (those that turn pages only for a view with
// pages, the typed code's digits in its radix), as the panel and --help say them.
std::vector<std::string> KeyHelpLines(bool pages, int16_t codeRadix);
// The buttons of ButtonTable by name, as many a line as fit the panel.
std::vector<std::string> ButtonHelpLines();
