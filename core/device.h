// Device services: the graphics screen and the console, the mouse, the text
// cursor and the keyboard, as the editors see them. One implementation serves
// both programs; a DeviceBackend (device_backend.h) supplies the real devices.
//
// Text printed with PrintText goes to standard output while the program is on
// its console, and into the screen's 8x16 text cells at the text cursor while
// it is in graphics mode.
#pragma once

#include <cstdint>
#include <string>

#include "core/keys.h"

constexpr uint8_t TextVideoMode = 0x03;
constexpr uint8_t GraphicsVideoMode = 0x12;
constexpr int16_t TextRows = 30;
constexpr int16_t TextColumns = 80;

struct MouseState {
  int16_t X;
  int16_t Y;
  int16_t Left;
  int16_t Right;
};

// 1 when a pointer is there (the backend opened), else 0.
int16_t MouseReset();
// Checks the mouse, switches to the cleared graphics screen with the pointer
// shown and returns the mode to restore. Without a mouse it prints
// "mouse not installed\n" and ends the program with status 1.
uint8_t EnterGraphics();
// Hides the pointer and returns to the given mode.
void LeaveGraphics(uint8_t mode);

// A counted pair: the pointer shows only once the shows have caught up with
// the hides.
void MouseShow();
void MouseHide();
// The show counter: 0 shown, below 0 hidden.
int16_t MouseShowCount();

MouseState MouseRead();

void SetTextCursor(int16_t row, int16_t column);
int16_t TextCursorRow();
int16_t TextCursorColumn();
void PrintText(const char* format, ...) __attribute__((format(printf, 1, 2)));

int16_t PollKeyByte();
KeyCode ReadKey();

// Ends the start-up's rule that a failed allocation ends the program (see
// RunProgram): from here on an operation short of memory does nothing, and
// the run goes on.
void EndStartUp();

// Titles the window, where the backend has one.
void ShowWindowTitle(const char* title);

// The desktop's clipboard, where the backend has one: text in, text out.
void PutClipboardText(const std::string& text);
// False when the clipboard holds no text, or there is none.
bool ReadClipboardText(std::string& text);

// The video mode in force now.
uint8_t CurrentVideoMode();
// Puts the devices back as a new program finds them.
void ResetDevices();
