// The headless backend: an in-memory screen and a pointer and keyboard driven
// by a script, for tests, benchmarks and replayed sessions.
//
//   PROGRAM-headless SCRIPT [ARG...]
//
// runs the program as if started with ARG..., reading SCRIPT (a file, or "-"
// for standard input), one command a line; blank lines and lines starting
// with '#' are ignored:
//
//   nomouse          only as the first command: no pointer is there
//   mouse X Y B [N]  N pointer reads (default 1) at X, Y with buttons B
//                    (0 none, 1 left, 2 right, 3 both); X, Y clamped
//   key K            one pointer read where the pointer stands, and KeyCode K
//                    (1..255, or 256 + scan code, or a name of core/keys.h:
//                    Esc, PgDn, AltUp...) queued for the keyboard
//   snap FILE        the screen as a binary PBM, taken at the start of the
//                    first pointer read after this line
//   clipboard FILE   the text of FILE (read when the script is checked) put
//                    on the desktop's clipboard, as another program would, at
//                    the start of the first pointer read after this line
//   clipboard-out FILE
//                    the desktop clipboard's text written to FILE there (what
//                    the program put there; empty when it holds none)
//
// The whole script is checked first: a bad one exits 2 with its line number
// on standard error. A snapshot or clipboard file that cannot be written exits 2. When the
// script is used up and the program has not quit after 10,000 more pointer
// reads, it exits 3 with "script ended before the program quit".
//
// Tests run programs in-process on a script built as steps, with a hook at
// every pointer read (RunHeadlessScript); tests/support/session_backend.h is that use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A clipboard command: Text put on the clipboard, or (Out) the clipboard's
// text written to File.
struct ClipboardCommand {
  bool Out;
  std::string File;
  std::string Text;
};

// One command of a script: a pointer state held for Reads pointer reads, a
// key queued with one read, or both; snapshots taken and clipboard commands
// run at its first read.
struct HeadlessStep {
  bool MovesPointer;
  int16_t X;
  int16_t Y;
  uint8_t Buttons;  // bit 0 left, bit 1 right
  int32_t Reads;
  int16_t Key;  // KeyCode queued with the step's read, or -1
  std::vector<std::string> SnapsBefore;
  std::vector<ClipboardCommand> ClipboardBefore;
};

struct HeadlessScript {
  bool NoMouse = false;
  std::vector<HeadlessStep> Steps;
  std::vector<std::string> FinalSnaps;
  std::vector<ClipboardCommand> FinalClipboard;
  // Pointer reads after the last step before the run is ended with status 3;
  // -1 for no end.
  int32_t ReadsAfterScript = 10000;
  // Called at every pointer read with the index of the step it reports
  // (Steps.size() once they are used up), before the step takes effect.
  std::function<void(size_t step)> OnRead;
  // Where the titles the program gives its window go, when not null.
  std::vector<std::string>* Titles = nullptr;
};

// Installs the headless backend over the script and puts the devices back
// as a new program finds them.
void UseHeadlessBackend(const HeadlessScript& script);

// Runs entry in this process under the script, with args as its command line
// after the program name. Returns the exit status.
int RunHeadlessScript(const HeadlessScript& script, int (*entry)(int argc, char** argv),
                      const std::vector<std::string>& args);

// Runs entry under the script named by argv[1]; argv[0] and argv[2...] become
// the program's command line. Returns the process's exit status.
int RunHeadless(int argc, char** argv, int (*entry)(int argc, char** argv));

// Runs entry in this process under the script text, with args as its command
// line after the program name. For tests and fuzzers: every run starts from
// fresh devices. Returns the exit status, 2 for a bad script.
int RunHeadlessSession(const std::string& script, int (*entry)(int argc, char** argv),
                       const std::vector<std::string>& args);

// The desktop's clipboard of the headless run: what is there (false when
// nothing is), and putting text there, as another program would.
bool HeadlessClipboard(std::string& text);
void SetHeadlessClipboard(const std::string& text);

// Checks a script without running anything: empty when it is good, else
// "line N: reason".
std::string CheckHeadlessScript(const std::string& text);
