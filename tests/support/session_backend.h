// Sessions for tests that run the real programs in this process, over the
// headless backend: a list of pointer steps and keys, a hook called at every
// pointer read (to look at the editor's state between passes), the pointer's
// show counter as each read found it, and the window titles the program set.
// After the last step it lets the buttons go and presses Esc twice, as
// quitting with unsaved changes takes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SessionStep {
  int16_t X;
  int16_t Y;
  uint8_t Buttons;  // bit 0 left, bit 1 right
  int16_t Key;      // KeyCode queued with this read, or -1
};

SessionStep At(int16_t x, int16_t y, uint8_t buttons = 0);
SessionStep Key(int16_t key);  // a read where the pointer last stood, with a key

struct Session {
  std::vector<SessionStep> Steps;
  // Called at each pointer read with the index of the step it reports.
  std::function<void(size_t step)> OnRead;
  // MouseShowCount() at every read.
  std::vector<int16_t> ShowCounts;
  // Every title the program gave its window, in order.
  std::vector<std::string> Titles;
};

// Runs entry(args) over the session; returns its exit status.
int RunSession(Session& session, int (*entry)(int argc, char** argv), const std::vector<std::string>& args);

// Puts the devices in graphics mode over a backend with no input, for tests
// that call the editor's operations directly.
void EnterTestGraphics();

// The text in a screen's text cells of a row (480 lines of 80 bytes), read
// back through the console font; '?' for a cell that holds no printable
// console glyph. Without a screen, the one the program draws into.
std::string ScreenText(const uint8_t* screen, int row, int column, int length);
std::string ScreenText(int row, int column, int length);
