// The help panel: the keys of the program, then its buttons as the button
// table names them.
#include "core/help_screen.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/button_bar.h"
#include "core/device.h"
#include "core/drawing.h"
#include "core/editor_view.h"
#include "core/glyph_views.h"
#include "core/screen.h"

int16_t HelpShown = 0;

namespace {

// The screen under the panel, put back when it closes.
uint8_t ScreenUnderHelp[ScreenBytes];

// Left of the buttons and above the table: text columns 1 to 46, rows 2 to 20.
constexpr int16_t HelpColumns = 46;
constexpr int16_t HelpFirstRow = 2;
constexpr int16_t HelpLastRow = 20;

struct HelpLine {
  const char* Text;
  bool PagesOnly;  // a key of a view with pages
};

const HelpLine KeyLines[] = {
    {"arrows          select a glyph", false},
    {"Ctrl-C, X, V    copy, cut, paste", false},
    {"Ctrl-Z, Ctrl-Y  undo, redo", false},
    {"Alt+arrow       shift the glyph", false},
    {"Alt-H, Alt-V    mirror, flip", false},
    {"Alt-R, Alt-I    turn, invert", false},
    {"G               guides on or off", false},
    {"PgUp, PgDn      previous, next page", true},
    {"Home, End       first, last page", true},
    {"Ctrl-Home, End  first, last glyph", true},
    {"Ctrl-S          save", false},
    {"Esc, Alt-X      quit", false},
    {"F1              these keys", false},
};

}  // namespace

std::vector<std::string> KeyHelpLines(bool pages, int16_t codeRadix) {
  std::vector<std::string> lines;
  for (const HelpLine& line : KeyLines) {
    if (line.PagesOnly && !pages) continue;
    lines.push_back(line.Text);
    // The typed code's digits, after the moves about the glyphs.
    if (std::strncmp(line.Text, "G ", 2) == 0)
      lines.push_back(codeRadix == 16 ? "0-9 A-F, Enter  go to a code" : "0-9, Enter      go to a code");
  }
  return lines;
}

// The buttons' names as their labels spell them, one space a letter apart.
std::vector<std::string> ButtonHelpLines() {
  std::vector<std::string> lines = {"BUTTONS"};
  std::string line;
  for (int16_t row = 0; row <= MaxButtonRows && ButtonTable[row].Action != nullptr; row++) {
    std::string name;
    for (const char* c = ButtonTable[row].Label; *c != 0; c++)
      if (*c != ' ') name += *c;
    if (!line.empty() && line.size() + 2 + name.size() > static_cast<size_t>(HelpColumns)) {
      lines.push_back(line + ",");
      line.clear();
    }
    line += (line.empty() ? "" : ", ") + name;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int16_t ShowHelp() {
  std::memcpy(ScreenUnderHelp, Screen, ScreenBytes);
  int16_t cursorRow = TextCursorRow(), cursorColumn = TextCursorColumn();
  std::vector<std::string> lines = {"KEYS (the next key or press closes this)"};
  for (const std::string& line : KeyHelpLines(View.Pages != nullptr, View.CodeRadix)) lines.push_back(line);
  for (const std::string& line : ButtonHelpLines()) lines.push_back(line);
  // Down past the last text row, and past the grid and the preview of a
  // glyph taller than that: what shows below the panel would seem to be
  // part of it.
  int16_t bottom = static_cast<int16_t>(16 * (HelpLastRow + 1));
  if (GlyphViewsBottom() > bottom) bottom = GlyphViewsBottom();
  MouseHide();
  FillBox(0, 16, 384, static_cast<int16_t>(bottom - 16), FillClear);
  OutlineBox(2, 22, 380, static_cast<int16_t>(bottom - 22 + 2));
  int16_t row = HelpFirstRow;
  for (const std::string& line : lines) {
    if (row > HelpLastRow) break;
    SetTextCursor(row++, 1);
    PrintText("%.*s", static_cast<int>(HelpColumns), line.c_str());
  }
  MouseShow();
  SetTextCursor(cursorRow, cursorColumn);
  HelpShown = 1;
  return 0;
}

void CloseHelp() {
  std::memcpy(Screen, ScreenUnderHelp, ScreenBytes);
  HelpShown = 0;
}
