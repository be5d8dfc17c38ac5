// The seam between the device layer and a backend that owns a real or pretend
// display, pointer and keyboard. A backend knows only this: show a 640x480
// one-bit screen, say where the pointer is, hand over key bytes. It knows
// nothing of fonts, views or buttons.
//
// A new backend is one file in platform/ that fills a DeviceBackend and
// installs it with InstallDeviceBackend before the program's entry runs under
// RunProgram (see cmake/*_main.cpp.in for the two there are). It supplies:
//
//   Open        the display and the pointer; false when there are none, after
//               saying why on standard error (the program then prints "mouse
//               not installed"). EndShortOfMemory when memory is what is short.
//   Close       undoes Open; the program is back on its console.
//   ReadPointer where the pointer is, in screen pixels 0..639 x 0..479, and
//               which buttons are held (bit 0 left, bit 1 right). The program
//               calls it once a pass, so this is also where the backend shows
//               the screen it is given when that has changed, gathers key
//               presses, and gives the host back control if it must.
//   PollKeyByte the next key byte, or -1 at once when none waits: keys arrive
//               as PC key bytes, 1..255 for an ordinary key (27 Esc, 3 Ctrl-C,
//               ...), and for an extended key a 0 byte followed by its scan
//               code (72 Up, 80 Down, 73 PgUp, 45 Alt-X...); see keys.h.
//   SetTitle    titles the window (the program marks unsaved changes there);
//               null where there is no window.
//   PutClipboard, ReadClipboard
//               the desktop's clipboard: text in, text out. Null where there
//               is none; ReadClipboard gives false when it holds no text.
//
// Screen layout handed to a backend: 480 scan lines of 80 bytes, bit 7 of a
// byte its leftmost pixel, a set bit white.
#pragma once

#include <cstdint>
#include <string>

struct PointerReport {
  int16_t X;        // 0..639
  int16_t Y;        // 0..479
  uint8_t Buttons;  // bit 0 left, bit 1 right
};

struct DeviceBackend {
  // Opens the display and the pointer; false when there are none (the backend
  // says why on standard error).
  bool (*Open)();
  // Closes what Open opened; the program is back on its console.
  void (*Close)();
  // One read of the pointer. The backend also shows the screen here when it
  // has changed, and gathers key presses for PollKeyByte.
  PointerReport (*ReadPointer)(const uint8_t* screen);
  // The next byte of keyboard input, or -1 when none is waiting. An extended
  // key is a 0 byte followed by its scan code.
  int16_t (*PollKeyByte)();
  // Titles the window; null where there is no window.
  void (*SetTitle)(const char* title);
  // Puts text on the desktop's clipboard; null where there is none.
  void (*PutClipboard)(const char* text);
  // The clipboard's text; false when it holds none. Null where there is none.
  bool (*ReadClipboard)(std::string& text);
};

void InstallDeviceBackend(const DeviceBackend* backend);

// Ends the running program with the given exit status. It unwinds to the
// program's entry, which returns the status; tests and fuzzers can catch it.
struct ProgramEnd {
  int Status;
};
[[noreturn]] void EndProgram(int status);

// Ends the program for want of memory, allocating nothing: "not enough
// memory\n" on its console and status 1. For a backend that cannot open its
// devices because memory ran out.
[[noreturn]] void EndShortOfMemory();

// Runs a program's entry function and turns an early end into its status.
// Until the event loop starts, an allocation that fails ends the program at
// once with "not enough memory\n" on its console and status 1: nothing has
// been written by then, and no edit is lost.
int RunProgram(int (*entry)(int argc, char** argv), int argc, char** argv);
