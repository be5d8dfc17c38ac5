// The pointer's buttons as the window and the page hand them to the program:
// every press and release between two reads is seen, where it happened, and
// a release is never lost between two presses, however long the burst.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pointer_buttons.h"

namespace {

std::vector<ButtonsReport> ReadAll(PointerButtons& b, int x, int y) {
  std::vector<ButtonsReport> reads;
  while (ButtonsToReport(b)) reads.push_back(ReportButtons(b, x, y));
  reads.push_back(ReportButtons(b, x, y));
  return reads;
}

TEST(PointerButtons, ClicksBetweenTwoReadsAreEachSeenWhereTheyWere) {
  PointerButtons b;
  PressButtons(b, 1, 10, 20, true);
  ReleaseButtons(b, 1, 10, 20);
  PressButtons(b, 1, 300, 40, true);
  ReleaseButtons(b, 1, 300, 40);
  std::vector<ButtonsReport> reads = ReadAll(b, 500, 50);
  ASSERT_EQ(reads.size(), 5u);
  const int want[4][3] = {{10, 20, 1}, {10, 20, 0}, {300, 40, 1}, {300, 40, 0}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(reads[i].X, want[i][0]) << i;
    EXPECT_EQ(reads[i].Y, want[i][1]) << i;
    EXPECT_EQ(reads[i].Buttons, want[i][2]) << i;
  }
  // With nothing waiting, a read tells where the pointer is now.
  EXPECT_EQ(reads[4].X, 500);
  EXPECT_EQ(reads[4].Buttons, 0);
}

TEST(PointerButtons, ABurstLongerThanTheQueueNeverJoinsTwoClicks) {
  for (int clicks : {7, 8, 9, 20}) {
    SCOPED_TRACE(clicks);
    PointerButtons b;
    for (int i = 0; i < clicks; i++) {
      PressButtons(b, 1, 10 * i, 0, true);
      ReleaseButtons(b, 1, 10 * i, 0);
    }
    // One more press, still held at the read.
    PressButtons(b, 1, 999, 0, true);
    // The last read, past the queue, at another point: the press queued
    // last must have been reported where it was, not merely the button held.
    std::vector<ButtonsReport> reads = ReadAll(b, 555, 0);
    ASSERT_GE(reads.size(), 2u);
    uint8_t before = 0;
    for (size_t i = 0; i + 1 < reads.size(); i++) {
      EXPECT_NE(reads[i].Buttons, before) << "read " << i << " repeats the buttons before it";
      // A click is pressed and let go at one point.
      if (i > 0 && reads[i].Buttons == 0) {
        EXPECT_EQ(reads[i].X, reads[i - 1].X) << "read " << i;
      }
      before = reads[i].Buttons;
    }
    const ButtonsReport& lastPress = reads[reads.size() - 2];
    EXPECT_EQ(lastPress.Buttons, 1) << "the last press is reported";
    EXPECT_EQ(lastPress.X, 999) << "the last press is reported where it was";
    EXPECT_EQ(reads.back().Buttons, 1) << "the button held is reported held";
  }
}

TEST(PointerButtons, APressOffTheScreenPressesNothingUntilLetGo) {
  PointerButtons b;
  PressButtons(b, 1, -5, 0, false);
  EXPECT_FALSE(ButtonsToReport(b));
  EXPECT_EQ(ReportButtons(b, 0, 0).Buttons, 0);
  ReleaseButtons(b, 1, 0, 0);
  PressButtons(b, 1, 4, 4, true);
  EXPECT_EQ(ReportButtons(b, 4, 4).Buttons, 1);
}

}  // namespace
