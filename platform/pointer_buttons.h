// The pointer's buttons as a backend gathers them from its events and hands
// them to the program, one pointer read at a time. The program sees buttons
// only at its reads, so every press and release between two reads is kept,
// with the point where it happened, and each read reports the next of them:
// a click quicker than one read still shows as a press and a release, and
// two quick clicks show as two, each where it was, never as one stroke
// dragged from the first to the second.
//
//   on a press:    PressButtons(buttons, bits, x, y, onScreen);
//   on a release:  ReleaseButtons(buttons, bits, x, y);
//   at a read:     if (!ButtonsToReport(buttons)) sleep until an event;
//                  ButtonsReport r = ReportButtons(buttons, pointerX, pointerY);
#pragma once

#include <cstdint>

// What one read reports: the buttons held, and where.
struct ButtonsReport {
  int X, Y;
  uint8_t Buttons;
};

struct PointerButtons {
  uint8_t Held = 0;
  // Pressed off the screen (in the margin round it): they press nothing
  // until they are let go.
  uint8_t Ignored = 0;
  // The presses and releases not yet reported, oldest first.
  static constexpr int Most = 16;
  ButtonsReport Waiting[Most] = {};
  int WaitingCount = 0;
};

// A change of the buttons held, kept for a read. A burst longer than the
// queue gives up its newest press and release together (never one without
// the other, which would join two clicks into one stroke), so the buttons
// reported last are always those held.
inline void KeepChange(PointerButtons& b, int x, int y) {
  if (b.WaitingCount == PointerButtons::Most) b.WaitingCount -= 2;
  b.Waiting[b.WaitingCount++] = {x, y, b.Held};
}

inline void PressButtons(PointerButtons& b, uint8_t bits, int x, int y, bool onScreen) {
  bits = static_cast<uint8_t>(bits & ~(b.Held | b.Ignored));
  if (bits == 0) return;
  if (!onScreen) {
    b.Ignored |= bits;
    return;
  }
  b.Held |= bits;
  KeepChange(b, x, y);
}

inline void ReleaseButtons(PointerButtons& b, uint8_t bits, int x, int y) {
  b.Ignored &= static_cast<uint8_t>(~bits);
  if ((b.Held & bits) == 0) return;
  b.Held &= static_cast<uint8_t>(~bits);
  KeepChange(b, x, y);
}

// True while a read would tell the program of a press or a release it has
// not seen.
inline bool ButtonsToReport(const PointerButtons& b) { return b.WaitingCount > 0; }

// The next press or release, where it happened; with none waiting, the
// buttons held where the pointer is now.
inline ButtonsReport ReportButtons(PointerButtons& b, int pointerX, int pointerY) {
  if (b.WaitingCount == 0) return {pointerX, pointerY, b.Held};
  ButtonsReport next = b.Waiting[0];
  for (int i = 1; i < b.WaitingCount; i++) b.Waiting[i - 1] = b.Waiting[i];
  b.WaitingCount--;
  return next;
}
