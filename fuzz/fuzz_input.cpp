// Decoding a fuzz input into a font and a headless session, and writing
// inputs for the seed corpus.
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/event_loop.h"
#include "core/keys.h"

namespace fuzzinput {

// The order is that of ButtonIndex, since presses pick a spot by number: Save is 0 at (384, 320),
// Next is 11 at (512, 128). Reordering the list would change what existing inputs press.
const ButtonSpot Buttons[] = {{384, 320}, {384, 96},  {384, 128}, {384, 160}, {384, 192}, {512, 320},
                              {384, 224}, {384, 288}, {336, 256}, {432, 256}, {512, 96},  {512, 128}};

namespace {

constexpr int16_t GridLeft = 100, GridTop = 100, TableTop = 350;

// Where in a button a press lands: inside its hit area (X + 1 .. X + 87,
// Y - 3 .. Y + 19) and just outside it.
const int16_t PressDx[] = {1, 0, 87, 88, 44, 20, 60, 2};
const int16_t PressDy[] = {-3, -4, 19, 8};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  // Past the end this yields 0 and at_ stays put, so an operation cut off among its operands still
  // runs, with zeros for the rest.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() {
    // The low byte is read in its own statement because two Byte() calls in one expression could
    // run in either order.
    uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class ScriptText {
 public:
  void Mouse(int x, int y, int buttons, int reads = 1) {
    text_ << "mouse " << x << ' ' << y << ' ' << buttons;
    if (reads != 1) text_ << ' ' << reads;
    text_ << '\n';
    x_ = x;
    y_ = y;
  }
  void Key(int key) { text_ << "key " << key << '\n'; }
  void Line(const char* line) { text_ << line << '\n'; }
  int X() const { return x_; }
  int Y() const { return y_; }
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  // Where the last mouse line left the pointer, or (320, 240) before there is one. Decode releases
  // the buttons at this spot, so the final release drags nothing.
  int x_ = 320;
  int y_ = 240;
};

// With how = 0x40, bits 4-6 give 4 and bits 2-3 give 0, so the press lands at X + 44, Y - 3,
// inside the hit area, and bits 0-1 make it a plain press. SavePress and PageTurn rely on that
// value.
void PressButton(ScriptText& s, uint8_t button, uint8_t how) {
  const ButtonSpot& b = Buttons[button % ButtonCount];
  int x = b.X + PressDx[(how >> 4) & 7];
  int y = b.Y + PressDy[(how >> 2) & 3];
  int held = (how & 0x80) != 0 ? 3 : 1;
  switch (how & 3) {
    case 0:
      s.Mouse(x, y, 1, held);
      s.Mouse(x, y, 0);
      break;
    case 1:  // released away from the button: no action
      s.Mouse(x, y, 1, held);
      s.Mouse(x + 100, y + 30, 1);
      s.Mouse(x + 100, y + 30, 0);
      break;
    case 2:  // away and back before the release: the action runs
      s.Mouse(x, y, 1);
      s.Mouse(x - 120, y, 1, held);
      s.Mouse(x, y, 1);
      s.Mouse(x, y, 0);
      break;
    default:  // the right button presses nothing
      s.Mouse(x, y, 2, held);
      s.Mouse(x, y, 0);
      break;
  }
}

// Squares are 8 pixels wide: square 4 with inside 3 at origin 100 gives 100 + 32 + 3 = 135.
// Numbers from 128 up wrap to 0.
int SquareCenter(int origin, uint8_t square, int inside) { return origin + 8 * (square % 128) + inside; }

void Stroke(ScriptText& s, uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY, uint8_t how) {
  int inside = how & 7;
  int buttons = (how & 8) != 0 ? 3 : 1;
  int x0 = SquareCenter(GridLeft, fromX, inside), y0 = SquareCenter(GridTop, fromY, inside);
  int x1 = SquareCenter(GridLeft, toX, inside), y1 = SquareCenter(GridTop, toY, inside);
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 8;
  // At least one step, so a stroke within one square does not divide by zero; at most 8, so a long
  // stroke skips squares: 16 squares across is 128 pixels in jumps of 16.
  steps = std::min(std::max(steps, 1), 8);
  for (int i = 0; i <= steps; i++) s.Mouse(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, buttons);
  s.Mouse(x1, y1, 0);
}

}  // namespace

Case Decode(const uint8_t* data, size_t size) {
  Case result;
  // An input under two bytes has no length field and decodes to an empty font with no operations.
  // A length beyond the input is capped: 10 bytes that claim 300 give an 8-byte font.
  size_t length = size >= 2 ? static_cast<size_t>(data[0] | data[1] << 8) : 0;
  size_t rest = size >= 2 ? size - 2 : 0;
  length = std::min(length, rest);
  result.Font.assign(reinterpret_cast<const char*>(data) + 2 * (size >= 2), length);
  Reader in(data + std::min<size_t>(size, 2) + length, rest - length);

  ScriptText s;
  bool first = true;
  for (int count = 0; count < MaxOperations && in.More(); count++) {
    uint8_t op = in.Byte();
    // Only the first operation byte can mean this; a later 0xFF is 255 % 8 = 7, a page turn. The
    // operations after it are dropped.
    if (first && op == NoPointer) {
      s.Line("nomouse");
      break;
    }
    first = false;
    switch (op % OperationCount) {
      case PointerStep: {
        // X runs from -80 to 719 and Y from -80 to 559, so the pointer also goes to negative
        // coordinates.
        int x = in.Word() % 800 - 80;
        int y = in.Word() % 640 - 80;
        uint8_t meta = in.Byte();
        s.Mouse(x, y, meta & 3, 1 + ((meta >> 2) & 7));
        break;
      }
      case ButtonPress: {
        // Read before the call, because the order in which arguments are evaluated is not fixed
        // and the two operands could swap.
        uint8_t button = in.Byte();
        PressButton(s, button, in.Byte());
        break;
      }
      case AnyKey: s.Key(1 + in.Word() % 511); break;
      // The editors' own table: a key bound tomorrow is fuzzed tomorrow.
      case BoundKey: s.Key(KeyTable[in.Byte() % KeyTableSize].Key); break;
      case GridStroke: {
        uint8_t fx = in.Byte(), fy = in.Byte(), tx = in.Byte(), ty = in.Byte();
        Stroke(s, fx, fy, tx, ty, in.Byte());
        break;
      }
      case TablePress: {
        int x = in.Word() % 640;
        // Y runs from 351 to 479.
        int y = TableTop + 1 + in.Byte() % 129;
        s.Mouse(x, y, 1);
        s.Mouse(x, y, 0);
        break;
      }
      case SavePress: PressButton(s, Save, 0x40); break;
      case PageTurn: {
        uint8_t how = in.Byte() & 3;
        if (how == 0) s.Key(KeyPgUp);
        if (how == 1) s.Key(KeyPgDn);
        if (how == 2) PressButton(s, Prev, 0x40);
        if (how == 3) PressButton(s, Next, 0x40);
        break;
      }
    }
  }
  // Released first: Esc during a press would wait for the release forever.
  // Then Esc as often as the longest way out takes: one closes the help
  // screen, one drops a code being typed under it, one asks about unsaved
  // changes, one quits.
  s.Mouse(s.X(), s.Y(), 0);
  for (int i = 0; i < 4; i++) s.Key(KeyEsc);
  result.Script = s.Text();
  return result;
}

// The length field holds 16 bits, so the font must be at most 0xFFFF bytes; 65537 would be stored
// as 1 and the rest decoded as operations.
Writer::Writer(const std::vector<uint8_t>& font) {
  Word(static_cast<uint16_t>(font.size()));
  bytes_.insert(bytes_.end(), font.begin(), font.end());
}

void Writer::Word(uint16_t w) {
  Byte(static_cast<uint8_t>(w & 0xFF));
  Byte(static_cast<uint8_t>(w >> 8));
}

// The inverse of PointerStep in Decode, and so bound by its ranges: an x of 720 is stored as 800
// and comes back as -80. Reads from 1 to 8 survive.
Writer& Writer::Step(int16_t x, int16_t y, uint8_t buttons, uint8_t reads) {
  Byte(PointerStep);
  Word(static_cast<uint16_t>(x + 80));
  Word(static_cast<uint16_t>(y + 80));
  Byte(static_cast<uint8_t>((buttons & 3) | ((reads - 1) & 7) << 2));
  return *this;
}

Writer& Writer::Press(ButtonIndex button, uint8_t how) {
  Byte(ButtonPress);
  Byte(static_cast<uint8_t>(button));
  Byte(how);
  return *this;
}

Writer& Writer::Key(int16_t key) {
  Byte(AnyKey);
  Word(static_cast<uint16_t>(key - 1));
  return *this;
}

Writer& Writer::Bound(uint8_t index) {
  Byte(BoundKey);
  Byte(index);
  return *this;
}

Writer& Writer::Stroke(uint8_t fromX, uint8_t fromY, uint8_t toX, uint8_t toY) {
  Byte(GridStroke);
  // The fifth byte, 3, puts the stroke at offset 3 in each square with the left button alone.
  for (uint8_t b : {fromX, fromY, toX, toY, uint8_t{3}}) Byte(b);
  return *this;
}

Writer& Writer::Table(int16_t x, uint8_t row) {
  Byte(TablePress);
  Word(static_cast<uint16_t>(x));
  Byte(row);
  return *this;
}

Writer& Writer::SaveNow() {
  Byte(SavePress);
  return *this;
}

Writer& Writer::Turn(uint8_t how) {
  Byte(PageTurn);
  Byte(how);
  return *this;
}

// Has to come straight after the font, or Decode takes the byte for a page turn.
Writer& Writer::WithoutPointer() {
  Byte(NoPointer);
  return *this;
}

}  // namespace fuzzinput
