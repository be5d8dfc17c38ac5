// Device services over the installed backend: video mode, mouse, text cursor,
// console and graphics-screen text, keyboard.
#include "core/device.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

#include "fontfile/console_font.h"
#include "core/device_backend.h"
#include "core/screen.h"

namespace {

const DeviceBackend* Backend = nullptr;
bool BackendOpen = false;
uint8_t VideoMode = TextVideoMode;
int16_t ShowCount = -1;
int16_t CursorRow = 0;
int16_t CursorColumn = 0;

// Replaces the whole 8x16 cell at the cursor, as the console draws a character.
void DrawTextCell(uint8_t c) {
  if (CursorRow < 0 || CursorRow >= TextRows || CursorColumn < 0 || CursorColumn >= TextColumns)
    return;
  const uint8_t* glyph = ConsoleGlyph(c);
  for (int k = 0; k < 16; k++) Screen[(CursorRow * 16 + k) * ScreenRowBytes + CursorColumn] = glyph[k];
}

void PutGraphicsChar(uint8_t c) {
  if (c == '\r') {
    CursorColumn = 0;
  } else if (c == '\n') {
    CursorColumn = 0;
    CursorRow++;
  } else {
    DrawTextCell(c);
    if (++CursorColumn >= TextColumns) {
      CursorColumn = 0;
      CursorRow++;
    }
  }
}

}  // namespace

void InstallDeviceBackend(const DeviceBackend* backend) { Backend = backend; }

void EndProgram(int status) { throw ProgramEnd{status}; }

namespace {

void CloseBackend() {
  if (BackendOpen) {
    Backend->Close();
    BackendOpen = false;
  }
  std::fflush(stdout);
}

// From the program's load on, before any other static object is built: a
// backend's own objects allocate too.
struct StartUpMemoryRule {
  StartUpMemoryRule() { std::set_new_handler(EndShortOfMemory); }
};
__attribute__((init_priority(101))) StartUpMemoryRule ShortOfMemoryEndsStartUp;

}  // namespace

// Without memory the program cannot even throw: it says so without allocating.
void EndShortOfMemory() {
  static const char line[] = "not enough memory\n";
  std::fflush(stdout);
  ssize_t ignored = write(STDOUT_FILENO, line, sizeof line - 1);
  (void)ignored;
  _exit(1);
}

void EndStartUp() { std::set_new_handler(nullptr); }

int RunProgram(int (*entry)(int argc, char** argv), int argc, char** argv) {
  // Every write is checked: a file-size limit must show as a failed write
  // (EFBIG), not end the program in the middle of one.
  std::signal(SIGXFSZ, SIG_IGN);
  std::set_new_handler(EndShortOfMemory);
  try {
    return entry(argc, argv);
  } catch (const ProgramEnd& end) {
    CloseBackend();
    return end.Status;
  } catch (const std::bad_alloc&) {
    // Whatever ran out, nothing was written: the program ends before it could.
    CloseBackend();
    std::fputs("not enough memory\n", stdout);
    std::fflush(stdout);
    return 1;
  }
}

void ResetDevices() {
  if (BackendOpen && Backend != nullptr) Backend->Close();
  BackendOpen = false;
  VideoMode = TextVideoMode;
  ShowCount = -1;
  CursorRow = 0;
  CursorColumn = 0;
  std::memset(Screen, 0, sizeof Screen);
}

int16_t MouseReset() {
  if (!BackendOpen) {
    if (Backend == nullptr || !Backend->Open()) return 0;
    BackendOpen = true;
  }
  ShowCount = -1;
  return 1;
}

uint8_t EnterGraphics() {
  if (MouseReset() == 0) {
    PrintText("mouse not installed\n");
    EndProgram(1);
  }
  uint8_t saved = VideoMode;
  VideoMode = GraphicsVideoMode;
  std::memset(Screen, 0, sizeof Screen);
  CursorRow = 0;
  CursorColumn = 0;
  MouseShow();
  return saved;
}

void LeaveGraphics(uint8_t mode) {
  MouseHide();
  VideoMode = mode;
  if (mode != GraphicsVideoMode && BackendOpen) {
    Backend->Close();
    BackendOpen = false;
  }
}

uint8_t CurrentVideoMode() { return VideoMode; }

void ShowWindowTitle(const char* title) {
  if (BackendOpen && Backend->SetTitle != nullptr) Backend->SetTitle(title);
}

void PutClipboardText(const std::string& text) {
  if (BackendOpen && Backend->PutClipboard != nullptr) Backend->PutClipboard(text.c_str());
}

bool ReadClipboardText(std::string& text) {
  text.clear();
  return BackendOpen && Backend->ReadClipboard != nullptr && Backend->ReadClipboard(text);
}

void MouseShow() {
  if (ShowCount < 0) ShowCount++;
}

void MouseHide() { ShowCount--; }

int16_t MouseShowCount() { return ShowCount; }

MouseState MouseRead() {
  MouseState state = {0, 0, 0, 0};
  if (!BackendOpen) return state;
  PointerReport report = Backend->ReadPointer(Screen);
  state.X = report.X < 0 ? 0 : report.X > ScreenWidth - 1 ? ScreenWidth - 1 : report.X;
  state.Y = report.Y < 0 ? 0 : report.Y > ScreenHeight - 1 ? ScreenHeight - 1 : report.Y;
  state.Left = report.Buttons & 1;
  state.Right = (report.Buttons >> 1) & 1;
  return state;
}

void SetTextCursor(int16_t row, int16_t column) {
  CursorRow = row;
  CursorColumn = column;
}

int16_t TextCursorRow() { return CursorRow; }
int16_t TextCursorColumn() { return CursorColumn; }

void PrintText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::vector<char> text(length > 0 ? length + 1 : 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  if (length <= 0) return;

  if (VideoMode != GraphicsVideoMode) {
    std::fwrite(text.data(), 1, static_cast<size_t>(length), stdout);
    std::fflush(stdout);
    return;
  }
  for (int i = 0; i < length; i++) PutGraphicsChar(static_cast<uint8_t>(text[i]));
}

int16_t PollKeyByte() {
  if (!BackendOpen) return -1;
  return Backend->PollKeyByte();
}

KeyCode ReadKey() {
  int16_t c = PollKeyByte();
  if (c != 0) return c;
  // The scan code follows its zero byte at once; a zero byte alone is no key.
  int16_t scan = PollKeyByte();
  return scan < 0 ? NoKey : static_cast<KeyCode>(scan + 256);
}
