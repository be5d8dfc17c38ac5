// The in-process test backend and screen text reading.
#include "session_backend.h"

#include <cstring>
#include <deque>

#include "console_font.h"
#include "device.h"
#include "device_backend.h"
#include "screen.h"

namespace {

// The backend callbacks take no session argument, so the running script, its position, the pointer
// and the pending key bytes are shared through these variables. They outlive a run, which is why
// RunSession resets them before each start.
Session* Running = nullptr;
size_t NextStep = 0;
PointerReport Pointer = {320, 240, 0};
std::deque<uint8_t> KeyBytes;
bool EscSent = false;

// Codes from 256 up are queued as two bytes, a zero and then the code less 256, so 328 is read
// back as 0, then 72. SessionPollKeyByte hands them out one at a time, in that order.
void QueueKey(int16_t key) {
  if (key < 256) {
    KeyBytes.push_back(static_cast<uint8_t>(key));
  } else {
    KeyBytes.push_back(0);
    KeyBytes.push_back(static_cast<uint8_t>(key - 256));
  }
}

bool SessionOpen() { return true; }
void SessionClose() {}

PointerReport SessionReadPointer(const uint8_t*) {
  if (Running == nullptr) return Pointer;
  Running->ShowCounts.push_back(MouseShowCount());
  size_t step = NextStep;
  // The hook runs before its step is applied: at step n, steps 0 to n-1 have been handed out and
  // step n has not. Once the script has run out, each further read passes Steps.size() again.
  if (Running->OnRead) Running->OnRead(step);
  if (step < Running->Steps.size()) {
    const SessionStep& s = Running->Steps[step];
    // A negative X marks a step without a pointer change. Position and buttons then stay as they
    // were, so a button pressed earlier is still held while the key arrives.
    if (s.X >= 0) Pointer = {s.X, s.Y, s.Buttons};
    if (s.Key >= 0) QueueKey(s.Key);
    NextStep++;
  } else if (!EscSent) {
    EscSent = true;
    Pointer.Buttons = 0;
    QueueKey(27);
  } else if (step > Running->Steps.size() + 100000) {
    EndProgram(3);
  }
  return Pointer;
}

int16_t SessionPollKeyByte() {
  if (KeyBytes.empty()) return -1;
  uint8_t b = KeyBytes.front();
  KeyBytes.pop_front();
  return b;
}

void SessionSetTitle(const char* title) {
  if (Running != nullptr) Running->Titles.push_back(title);
}

const DeviceBackend SessionBackend = {SessionOpen, SessionClose, SessionReadPointer, SessionPollKeyByte,
                                      SessionSetTitle};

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
  Running = &session;
  NextStep = 0;
  Pointer = {320, 240, 0};
  KeyBytes.clear();
  EscSent = false;
  InstallDeviceBackend(&SessionBackend);
  ResetDevices();
  std::vector<std::string> words = {"test"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must neither grow nor go away while
  // the program runs.
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  int status = RunProgram(entry, static_cast<int>(words.size()), argv.data());
  Running = nullptr;
  return status;
}

void EnterTestGraphics() {
  Running = nullptr;
  InstallDeviceBackend(&SessionBackend);
  ResetDevices();
  EnterGraphics();
}

std::string ScreenText(const uint8_t* screen, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; i++) {
    char found = '?';
    // The lowest matching code wins. A cell that matches none reads as '?', the same as a real
    // question mark.
    for (int c = 32; c < 127; c++)
      if (CellMatches(screen, row, column + i, static_cast<uint8_t>(c))) {
        found = static_cast<char>(c);
        break;
      }
    text += found;
  }
  return text;
}

std::string ScreenText(int row, int column, int length) { return ScreenText(Screen, row, column, length); }
