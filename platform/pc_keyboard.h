// What a PC keyboard hands a DOS program for a key press: the bytes every
// backend queues, whatever its own names for the keys. A backend maps its
// key to a PcKey (or, for a character pressed with Ctrl or Alt, passes the
// character) and queues the bytes it gets back:
//
//   PcBytes bytes = PcKeyBytes(PcKey::Home, shift, ctrl, alt);  // 0, 71
//   PcBytes alt = PcCharacterBytes('x', false, true);           // 0, 45
//
// Ordinary keys are 1 byte; extended keys 0 and then a scan code (keys.h).
#pragma once

#include <cstdint>

#include "core/keys.h"

// Keys with a byte or scan code of their own, whatever character they make.
enum class PcKey {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  Enter, Backspace, Tab, Escape,
};

// One press's bytes: none, one, or 0 and a scan code.
struct PcBytes {
  uint8_t Count = 0;
  uint8_t Bytes[2] = {0, 0};
};

namespace pc_keyboard_detail {

// Per key: Plain, Shift, Ctrl and Alt, each a scan code (the key reaches the
// program as 0 and it) or, where Byte says so, an ordinary byte; a 0 falls
// back to the plain column.
struct KeyRow {
  uint8_t Plain, Shift, Ctrl, Alt;
  bool PlainByte, CtrlByte;
};

constexpr KeyRow Rows[] = {
    {59, 84, 94, 104, false, false},    {60, 85, 95, 105, false, false},    {61, 86, 96, 106, false, false},
    {62, 87, 97, 107, false, false},    {63, 88, 98, 108, false, false},    {64, 89, 99, 109, false, false},
    {65, 90, 100, 110, false, false},   {66, 91, 101, 111, false, false},   {67, 92, 102, 112, false, false},
    {68, 93, 103, 113, false, false},   {133, 135, 137, 139, false, false}, {134, 136, 138, 140, false, false},
    {71, 71, 119, 151, false, false},
    {ScanCodeOf(KeyUp), ScanCodeOf(KeyUp), 141, ScanCodeOf(KeyAltUp), false, false},
    {ScanCodeOf(KeyPgUp), ScanCodeOf(KeyPgUp), 132, 153, false, false},
    {ScanCodeOf(KeyLeft), ScanCodeOf(KeyLeft), 115, ScanCodeOf(KeyAltLeft), false, false},
    {ScanCodeOf(KeyRight), ScanCodeOf(KeyRight), 116, ScanCodeOf(KeyAltRight), false, false},
    {79, 79, 117, 159, false, false},
    {ScanCodeOf(KeyDown), ScanCodeOf(KeyDown), 145, ScanCodeOf(KeyAltDown), false, false},
    {ScanCodeOf(KeyPgDn), ScanCodeOf(KeyPgDn), 118, 161, false, false},
    {82, 82, 146, 162, false, false},   {83, 83, 147, 163, false, false},
    // Enter, Backspace, Tab and Esc are bytes; Shift-Tab and Ctrl-Tab are
    // scan codes.
    {13, 0, 10, 28, true, true},        {8, 0, 127, 14, true, true},        {9, 15, 148, 165, true, false},
    {KeyEsc, 0, KeyEsc, 1, true, true},
};

// PC scan codes of the letter keys a..z, which Alt with a letter delivers.
constexpr uint8_t LetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

inline PcBytes Byte(uint8_t b) {
  PcBytes bytes;
  bytes.Count = 1;
  bytes.Bytes[0] = b;
  return bytes;
}

inline PcBytes Extended(uint8_t scan) {
  PcBytes bytes;
  bytes.Count = 2;
  bytes.Bytes[1] = scan;
  return bytes;
}

}  // namespace pc_keyboard_detail

// The bytes of a key pressed with the modifiers held (Alt before Ctrl before Shift).
inline PcBytes PcKeyBytes(PcKey key, bool shift, bool ctrl, bool alt) {
  using namespace pc_keyboard_detail;
  const KeyRow& row = Rows[static_cast<int>(key)];
  if (alt) return Extended(row.Alt);
  if (ctrl && row.Ctrl != 0) return row.CtrlByte ? Byte(row.Ctrl) : Extended(row.Ctrl);
  if (shift && row.Shift != 0) return Extended(row.Shift);
  return row.PlainByte ? Byte(row.Plain) : Extended(row.Plain);
}

// The bytes of an ASCII character pressed with Ctrl or Alt: a letter (either
// case) as Ctrl-A is 1 and Alt-A 0 and 30, and the few other keys that make a
// byte with them; none for any other.
inline PcBytes PcCharacterBytes(char c, bool ctrl, bool alt) {
  using namespace pc_keyboard_detail;
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return alt ? Extended(LetterScan[c - 'a']) : Byte(static_cast<uint8_t>(c - 'a' + 1));
  if (ctrl && !alt) {
    switch (c) {
      case '[': return Byte(27);
      case '\\': return Byte(28);
      case ']': return Byte(29);
      case ' ': return Byte(32);
      default: return PcBytes();
    }
  }
  if (!alt) return PcBytes();
  if (c >= '1' && c <= '9') return Extended(static_cast<uint8_t>(120 + c - '1'));
  switch (c) {
    case '0': return Extended(129);
    case '-': return Extended(130);
    case '=': return Extended(131);
    case ' ': return Extended(57);
    default: return PcBytes();
  }
}
