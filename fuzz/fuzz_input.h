// What one fuzz input holds, for both editors: a font file's bytes and a
// short session for the headless backend, derived from the rest.
//
//   bytes 0-1  the font's length L, little-endian (capped at what follows)
//   next L     the font file
//   the rest   session operations: an operation byte, then its operands;
//              operands past the end of the input read as 0
//
// An operation byte of 0xFF first of all makes a session without a pointer.
// Every session ends with the buttons released and Esc three times, so a
// program that works quits, whatever it was asking or being typed. A session has at most MaxOperations operations, each a few
// pointer reads at most, so every run is bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzinput {

enum Operation : uint8_t {
  // X (2 bytes), Y (2 bytes), then buttons in bits 0-1 and 1 + bits 2-4 reads.
  PointerStep = 0,
  // Which button (of twelve, PREV and NEXT included), then how: bits 0-1 a
  // plain press, a press dragged off, a press dragged off and back, or one
  // with the right button; bits 2-3 and 4-6 where in the button, down and
  // across; bit 7 a longer hold.
  ButtonPress = 1,
  // Any key code 1..511 (2 bytes), bound or not.
  AnyKey = 2,
  // One of the bound keys, by its row of the editors' key table.
  BoundKey = 3,
  // A stroke in the grid from square (x, y) to square (x, y), then released;
  // a fifth byte: bits 0-2 where in the squares, bit 3 both buttons held.
  GridStroke = 4,
  // A left press in the character table: X (2 bytes), row below its top.
  TablePress = 5,
  // Save pressed and released.
  SavePress = 6,
  // A page turn: bits 0-1 PgUp, PgDn, PREV, NEXT.
  PageTurn = 7,
  OperationCount = 8,
};

constexpr uint8_t NoPointer = 0xFF;
// Enough for hundreds of edits, presses and page turns; more would only make
// each run slower.
constexpr int MaxOperations = 256;

// The twelve buttons' positions.
struct ButtonSpot {
  int16_t X;
  int16_t Y;
};
extern const ButtonSpot Buttons[];
constexpr size_t ButtonCount = 12;
enum ButtonIndex { Save, Clear, Copy, Paste, Undo, Quit, Up, Down, Left, Right, Prev, Next };

struct Case {
  std::string Font;
  std::string Script;
};

Case Decode(const uint8_t* data, size_t size);

// Builds inputs for the seed corpus.
class Writer {
 public:
  explicit Writer(const std::vector<uint8_t>& font);
  Writer& Step(int16_t x, int16_t y, uint8_t buttons, uint8_t reads = 1);
  Writer& Press(ButtonIndex button, uint8_t how = 0);
  Writer& Key(int16_t key);
  Writer& Bound(uint8_t index);
  Writer& Stroke(uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY);
  Writer& Table(int16_t x, uint8_t row);
  Writer& SaveNow();
  Writer& Turn(uint8_t how);
  Writer& WithoutPointer();
  std::vector<uint8_t> Bytes() const { return bytes_; }

 private:
  void Byte(uint8_t b) { bytes_.push_back(b); }
  void Word(uint16_t w);
  std::vector<uint8_t> bytes_;
};

}  // namespace fuzzinput
