// In-process sessions over the headless backend, and screen text reading.
#include "tests/support/session_backend.h"

#include "fontfile/console_font.h"
#include "core/device.h"
#include "core/keys.h"
#include "core/screen.h"
#include "platform/headless_backend.h"

namespace {

// Compares the 16 bytes of one 8x16 cell, with 80 bytes to a screen row: the cell at row 2, column
// 5 starts at byte 32 * 80 + 5 = 2565. The match is exact, so a single differing pixel makes it
// fail.
bool CellMatches(const uint8_t* screen, int row, int column, uint8_t c) {
  const uint8_t* glyph = ConsoleGlyph(c);
  for (int k = 0; k < 16; k++)
    if (screen[(row * 16 + k) * 80 + column] != glyph[k]) return false;
  return true;
}

}  // namespace

SessionStep At(int16_t x, int16_t y, uint8_t buttons) { return {x, y, buttons, -1}; }
SessionStep Key(int16_t key) { return {-1, -1, 0, key}; }

int RunSession(Session& session, int (*entry)(int argc, char** argv), const std::vector<std::string>& args) {
  HeadlessScript script;
  int16_t x = 320, y = 240;
  for (const SessionStep& s : session.Steps) {
    // Key steps carry a negative X and leave x and y alone, so the closing Esc comes at the last
    // scripted position, or at 320, 240 if the script never moves the pointer.
    if (s.X >= 0) x = s.X, y = s.Y;
    script.Steps.push_back({s.X >= 0, s.X, s.Y, s.Buttons, 1, s.Key, {}, {}});
  }
  // Then Esc, with the buttons let go where the pointer last stood, and Esc
  // again, which a run with unsaved changes asks for.
  script.Steps.push_back({true, x, y, 0, 1, KeyEsc, {}, {}});
  script.Steps.push_back({false, x, y, 0, 1, KeyEsc, {}, {}});
  script.ReadsAfterScript = 100000;
  // The show count is stored before the session's own hook runs, so the hook finds the count for
  // this read at the back of ShowCounts.
  script.OnRead = [&session](size_t step) {
    session.ShowCounts.push_back(MouseShowCount());
    if (session.OnRead) session.OnRead(step);
  };
  script.Titles = &session.Titles;
  return RunHeadlessScript(script, entry, args);
}

void EnterTestGraphics() {
  HeadlessScript idle;
  idle.ReadsAfterScript = -1;
  UseHeadlessBackend(idle);
  EnterGraphics();
}

std::string ScreenText(const uint8_t* screen, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; i++) {
    char found = '?';
    for (int c = 32; c < 127; c++)
      if (CellMatches(screen, row, column + i, static_cast<uint8_t>(c))) {
        // Codes are tried upwards from the space, so the lowest match is reported.
        found = static_cast<char>(c);
        break;
      }
    text += found;
  }
  return text;
}

std::string ScreenText(int row, int column, int length) { return ScreenText(Screen, row, column, length); }
