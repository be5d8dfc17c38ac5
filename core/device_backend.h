// The seam between the device layer and a backend that owns a real or pretend
// display, pointer and keyboard. A backend knows only this: show a 640x480
// one-bit screen, say where the pointer is, hand over key bytes.
//
// Screen layout handed to a backend: 480 scan lines of 80 bytes, bit 7 of a
// byte its leftmost pixel, a set bit white.
#pragma once

#include <cstdint>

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
