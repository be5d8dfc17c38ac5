// Whole editing sessions of both editors, run in this process: what a press
// acts on, wideglyf's cells past the last code, Undo as a change to save, Redo, the
// question before quitting with unsaved changes, Ctrl-S, wideglyf's page keys
// and typed codes, the code line staying on its row, and a long file name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/button_bar.h"
#include "core/editor_view.h"
#include "core/event_loop.h"
#include "core/glyph_views.h"
#include "core/keys.h"
#include "core/screen.h"
#include "platform/headless_backend.h"
#include "slimglyf/slimglyf_main.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"
#include "wideglyf/paged_font_store.h"
#include "wideglyf/wideglyf_main.h"

namespace {

// --- where things are --------------------------------------------------------

struct Point {
  int16_t X, Y;
};
// Each point lies on its button. UndoAt (400, 196) is in text row 196 / 16 = 12 and column 400 / 8
// = 50, inside the label that tests read at row 12 from column 49. PrevAt and NextAt are used in
// wideglyf's sessions alone.
constexpr Point SaveAt{400, 324}, ClearAt{400, 100}, CopyAt{400, 132}, UndoAt{400, 196}, QuitAt{528, 324},
    PrevAt{528, 100}, NextAt{528, 132};
// Above the grid, left of the buttons: no view and no button.
constexpr Point Nowhere{300, 50};

SessionStep On(Point p, uint8_t buttons = 0) { return At(p.X, p.Y, buttons); }
// Square (x, y) of the enlarged grid.
SessionStep Square(int x, int y, uint8_t buttons) {
  // Squares lie 8 pixels apart from (100, 100), and the extra 4 lands well inside one: square (5,
  // 1) is the point (144, 112). The same offset is used when pixels of the grid are sampled.
  return At(static_cast<int16_t>(104 + 8 * x), static_cast<int16_t>(104 + 8 * y), buttons);
}
// Press, release, and one read with the button up, as a hand is slower than
// the loop.
void Click(std::vector<SessionStep>& steps, Point p) {
  // A button acts when it is let go, so the second step runs it. A read is recorded before its own
  // step takes effect, so the result is first seen at the read of the third step.
  steps.push_back(On(p, 1));
  steps.push_back(On(p, 0));
  steps.push_back(On(p, 0));
}
// A one-square stroke: glyph 0's square (0, 1), which every font here has clear.
void PaintOnce(std::vector<SessionStep>& steps) {
  // Sets one bit, 0x80 in the first byte of row 1, and leaves it unsaved. As these are two steps,
  // the painted square and the Save button show from the next step's read on.
  steps.push_back(Square(0, 1, 1));
  steps.push_back(Square(0, 1, 0));
}

const std::string QuitQuestion = "unsaved changes: quit again to discard them";

// The status row as a line shows it: the text, then blanks to its end.
std::string StatusRowOf(const std::string& text) { return text + std::string(StatusColumns - text.size(), ' '); }

// --- the programs and their fonts -------------------------------------------

// Row 1 of every glyph is clear, so a stroke along it sets what it crosses;
// the other rows differ from glyph to glyph, so a cleared glyph shows.
uint8_t RowOneClear(int rowBytes, int g, int k) {
  // Byte k belongs to row k / rowBytes: with two bytes a row, k = 2 and k = 3 are row 1 and come
  // out 0. Elsewhere the sum is cut to a byte, so glyph 0 begins with 0x21 and glyph 1 with 0x28,
  // and a comparison of glyph bytes tells neighbours apart.
  return k / rowBytes == 1 ? 0 : static_cast<uint8_t>(g * 7 + k * 13 + 0x21);
}

Bytes SlimFont() { return MakeHalfWidthFont(8, 16, [](int g, int k) { return RowOneClear(1, g, k); }); }

// 16x16 glyphs under the given blocks.
Bytes WideFontOf(std::vector<CodeBlock> blocks, Bytes extra = {}) {
  WideFont font;
  font.Blocks = std::move(blocks);
  // These bytes follow the last glyph in the file. A page that is not full of codes shows them in
  // its remaining cells, so tests can check that they are neither selected nor edited.
  font.Extra = std::move(extra);
  return MakeWideFont(font, [](int g, int k) { return RowOneClear(2, g, k); });
}
// One row of 94 codes: two pages.
Bytes WideSmall() { return WideFontOf(JisRows(1)); }

std::string HexCodeLine(uint16_t code, int page, int pages) {
  char line[64];
  std::snprintf(line, sizeof line, "  CHAR CODE = %-6X  PAGE %d/%d   ", code, page, pages);
  return line;
}

// What a test needs to know of an editor to run it and to find a glyph's bits in its file and on
// its screen. With it one test body can serve both editors.
struct Program {
  const char* Name;
  int (*Entry)(int, char**);
  Bytes (*Font)();
  int16_t XSize;       // the glyphs are 16 rows high
  int32_t GlyphsFrom;  // file offset of glyph 0
  // Row 3 as it stands with glyph 0 selected, trailing blanks included, so that characters left
  // over from a longer line would show as a difference.
  std::string FirstCodeLine;
  std::string Header;  // row 2
};

// The glyphs start at byte 17 of this font, one byte a row and 16 bytes a glyph, so glyph 1 starts
// at 17 + 16 = 33.
const Program Slim{"slimglyf", SlimglyfMain, SlimFont, 8, 17, "  CHAR CODE = 0     ",
                   "ID = TESTID  Name = [TESTFONT]  XSize = 8  YSize = 16  CodeType = 0"};
// The glyphs follow 18 bytes and a block table of 4 bytes an entry. The font has one block, so
// glyph 0 is at 22 and, at 32 bytes a glyph, glyph 1 at 54.
const Program Wide{"wideglyf", WideglyfMain, WideSmall, 16, 18 + 4, HexCodeLine(0x2121, 1, 2),
                   "ID = WIDETS  Name = [TESTWIDE]  XSize = 16  YSize = 16  CodeType = 1"};
// Tests tell the editors apart by address, as in p == &Wide, so loops must go over these pointers.
// A copy of Wide with another font would not be taken for wideglyf by such a test.
const Program* const BothPrograms[] = {&Slim, &Wide};

// Rows are rounded up to whole bytes: 8 pixels take one byte, 12 or 16 take two.
int RowBytes(const Program& p) { return (p.XSize + 7) / 8; }

// Table cell i of the view.
SessionStep Cell(const Program& p, int i, uint8_t buttons) {
  // The table is as wide as the screen: 80 cells in a row for slimglyf and 40 for wideglyf. Its
  // first row starts at pixel row 350, so wideglyf's cell 50 is in the second row, tenth column
  // counted from 0, and the point is (168, 370).
  int perRow = 640 / p.XSize;
  return At(static_cast<int16_t>(p.XSize * (i % perRow) + p.XSize / 2), static_cast<int16_t>(354 + 16 * (i / perRow)),
            buttons);
}

// Square (x, y) of file glyph g: its byte in the file and its bit.
struct SquareOf {
  // Glyph counts through the whole file, not within a page of wideglyf. Glyph 0 of page 1 is file
  // glyph 64.
  int Glyph, X, Y;
};
size_t ByteOf(const Program& p, SquareOf s) {
  // Glyphs are taken as 16 rows high, so this does not fit fonts of another height. For wideglyf's
  // square (10, 1) of glyph 0 it gives 22 + 1 * 2 + 1 = 25.
  return static_cast<size_t>(p.GlyphsFrom + (s.Glyph * 16 + s.Y) * RowBytes(p) + s.X / 8);
}
// The leftmost pixel is the highest bit of its byte, so x = 10 gives 0x80 >> 2 = 0x20 in the row's
// second byte.
uint8_t MaskOf(SquareOf s) { return static_cast<uint8_t>(0x80 >> (s.X % 8)); }

Bytes WithSquaresSet(const Program& p, Bytes font, const std::vector<SquareOf>& squares) {
  // The font comes in by value, so the caller's bytes stay as they were and can still be compared
  // with. A square that is set already stays set, and an empty list gives the font back unchanged.
  for (const SquareOf& s : squares) font[ByteOf(p, s)] |= MaskOf(s);
  return font;
}

// --- running a session -------------------------------------------------------

// What the editor showed at the read of one step, before the step took effect.
struct Read {
  // A copy of the whole screen, since the editor goes on drawing into the same memory after the
  // read. Text, Pixel and GridShows work on this copy.
  Bytes Screen;
  int16_t Selected;
  int16_t SaveShown;
  int16_t Page;  // wideglyf's page; 0 in slimglyf
  // Kept apart from Selected, so that tests can check that the cell marked in the table follows
  // the selection.
  int16_t Highlight;
  Bytes Glyphs;  // the glyphs of the view: the font's, or the page's
  // Tells a clipboard that holds nothing from one whose text is empty, which the string alone
  // would not show.
  bool ClipboardHeld;
  std::string Clipboard;  // the desktop clipboard's text
  std::string Text(int row, int column, int length) const { return ScreenText(Screen.data(), row, column, length); }
  // A pixel row is 80 bytes, 8 pixels to a byte. Pixel (104, 108) is byte 108 * 80 + 13, bit 0x80.
  bool Pixel(int x, int y) const { return (Screen[y * 80 + x / 8] & (0x80 >> (x % 8))) != 0; }
  // The index is that of the view, so in wideglyf it counts from the page's first glyph.
  // Glyph(index + 1) serves as the end of glyph index in comparisons, and like ByteOf this fits
  // 16-row glyphs.
  const uint8_t* Glyph(int index, const Program& p) const { return Glyphs.data() + index * 16 * RowBytes(p); }
  // True when the enlarged grid shows view glyph index square for square.
  bool GridShows(int index, const Program& p) const {
    // One pixel stands for each square. It is the one at 104 + 8 * x, next to the centre at 103 +
    // 8 * x where a guide is lit, so guides switched on do not make a clear square look set.
    const uint8_t* glyph = Glyph(index, p);
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < p.XSize; x++)
        if (Pixel(104 + 8 * x, 104 + 8 * y) != ((glyph[y * RowBytes(p) + x / 8] & (0x80 >> (x % 8))) != 0))
          return false;
    return true;
  }
};

// What is left of a session once the program has ended: its records by step, and the files as it
// left them on the disk.
struct Outcome {
  std::string Path;
  // Stays -1 until RunSession has given the program's own status, which tests expect to be 0.
  int Status = -1;
  std::vector<Read> Reads;  // by step, as far as the program read them
  size_t LastStep = 0;      // the last step read; past the steps, the ending's Escs
  std::vector<std::string> Titles;
  // The font's bytes after the program has ended. Changes that were not saved are absent here,
  // though they can be seen in the Glyphs of the reads.
  Bytes File;
  bool HasBackup = false;
  Bytes Backup;
};

// Runs an editor's entry point inside the test process over scripted input and keeps a record of
// each step's read. The editors hold their state in globals such as Screen, SelectedIndex and
// View, so that state has to be copied out during the run, from the hook that Run sets.
class EditingSession : public ::testing::Test {
 protected:
  // Runs the program on the font, in a folder of its own (or at path), over
  // the steps; the session then lets go and presses Esc twice. One idle read
  // goes first, as the user cannot act before the first pass has drawn the
  // views; the reads are counted from the first of the steps.
  // Text another program puts on the desktop's clipboard before a step.
  using ClipboardPuts = std::vector<std::pair<size_t, std::string>>;
  // Reads[n] shows the state before step n acts, so the effect of step n is looked for in Reads[n
  // + 1], and tests end their steps with an idle one to have such a read. A program that ends
  // early leaves Reads shorter than the steps, hence the size assertions before an index is used.
  Outcome Run(const Program& p, const Bytes& font, const std::vector<SessionStep>& steps, std::string path = "",
              const ClipboardPuts& puts = {}) {
    if (path.empty()) {
      // A folder for each run keeps a backup or other file left by one run from being found by the
      // next in the same test.
      std::string folder = dir / ("run" + std::to_string(runs++));
      mkdir(folder.c_str(), 0755);
      path = folder + "/font.fnt";
    }
    // The font is written anew even at a given path, so a second run there does not start from
    // what the first one saved.
    WriteBytes(path, font);
    Outcome out;
    out.Path = path;
    Session session;
    session.Steps = {At(320, 240)};
    session.Steps.insert(session.Steps.end(), steps.begin(), steps.end());
    // Called at each read while the program runs. It captures Run's locals by reference, which
    // holds because RunSession returns before they go out of scope.
    session.OnRead = [&](size_t read) {
      if (read == 0) return;
      // Read 0 is the idle one put in front, so read 1 is step 0. With 3 steps, the first Esc of
      // the ending counts as step 3: a LastStep equal to the number of steps means one Esc ended
      // the run, and one more means that the first Esc asked.
      size_t step = read - 1;
      out.LastStep = std::max(out.LastStep, step);
      // The reads of the ending count towards LastStep but are not recorded. Comparing with the
      // size records each step once and in order, so a step number can be used as an index.
      if (step >= steps.size() || step != out.Reads.size()) return;
      std::string clipboard;
      bool held = HeadlessClipboard(clipboard);
      // The globals are copied here at one moment, so the fields of a Read belong together.
      // slimglyf's View has no Pages, and its page is recorded as 0 whatever PageIndex holds.
      out.Reads.push_back({Bytes(Screen, Screen + ScreenBytes), SelectedIndex, ButtonTable[SaveRow].Visible,
                           static_cast<int16_t>(View.Pages != nullptr ? PageIndex : 0), HighlightIndex,
                           Bytes(View.GlyphBase, View.GlyphBase + View.GlyphCount * View.Geometry.GlyphBytes),
                           held, clipboard});
      // Done after the record was taken, so the text is missing from this step's Read but is there
      // when the step acts.
      for (const auto& put : puts)
        if (put.first == step) SetHeadlessClipboard(put.second);
    };
    out.Status = RunSession(session, p.Entry, {path});
    out.Titles = session.Titles;
    out.File = ReadBytes(path);
    // Replaces the last four characters, so the path must end in an extension such as .fnt:
    // font.fnt gives font.bak.
    std::string backup = path.substr(0, path.size() - 4) + ".bak";
    out.HasBackup = FileExists(backup);
    out.Backup = ReadBytes(backup);
    return out;
  }

  ScratchDir dir;
  int runs = 0;
};

// --- a press belongs to where it began ---------------------------------------

TEST_F(EditingSession, APressActsOnlyWhereItBegan) {
  struct Case {
    // Steps is a function of the program because the table's cells lie at different points in the
    // two editors. Selected is the cell expected once the gesture is over.
    const char* What;
    std::vector<SessionStep> (*Steps)(const Program&);
    int16_t Selected;
    std::vector<SquareOf> Painted;  // squares the stroke set; nothing else changes
  };
  const Case cases[] = {
      {"a stroke released on Quit",
       [](const Program&) { return std::vector<SessionStep>{Square(0, 1, 1), On(QuitAt, 1), On(QuitAt, 0)}; },
       0, {{0, 0, 1}}},
      {"a stroke released on Clear",
       [](const Program&) { return std::vector<SessionStep>{Square(0, 1, 1), On(ClearAt, 1), On(ClearAt, 0)}; },
       0, {{0, 0, 1}}},
      {"a stroke through the table and back",
       [](const Program& p) {
         // The way through the table neither selects cell 5 nor ends the stroke: back over the
         // grid it paints again, and glyph 0 stays selected.
         return std::vector<SessionStep>{Square(0, 1, 1), Cell(p, 5, 1), Square(1, 1, 1), Square(1, 1, 0)};
       },
       0, {{0, 0, 1}, {0, 1, 1}}},
      // The grid shows the other glyph now, and its undo is that glyph's: the
      // stroke paints no more, in either glyph.
      {"a stroke stops when a key selects the next glyph",
       [](const Program&) {
         return std::vector<SessionStep>{Square(0, 1, 1), Key(KeyRight), Square(1, 1, 1), Square(1, 1, 0)};
       },
       1, {{0, 0, 1}}},
      {"a table press dragged along the table and over the grid",
       [](const Program& p) {
         // The selection follows the drag from cell 5 to cell 7 and stays there when the pointer
         // leaves the table. Over the grid the press is still the table's, so it paints nothing.
         return std::vector<SessionStep>{Cell(p, 5, 1), Cell(p, 7, 1), Square(0, 1, 1), Square(2, 1, 1),
                                         Square(2, 1, 0)};
       },
       7, {}},
      {"a table press released on Clear",
       [](const Program& p) { return std::vector<SessionStep>{Cell(p, 5, 1), On(ClearAt, 1), On(ClearAt, 0)}; },
       5, {}},
      {"a press elsewhere dragged over the grid, the table and Clear",
       [](const Program& p) {
         // A press that began on neither a view nor a button takes hold of nothing it is dragged
         // over, and letting go on Clear does not run Clear.
         return std::vector<SessionStep>{On(Nowhere, 1), Square(0, 1, 1), Cell(p, 5, 1), On(ClearAt, 1),
                                         On(ClearAt, 0)};
       },
       0, {}},
      {"a press on Clear released in the grid",
       [](const Program&) { return std::vector<SessionStep>{On(ClearAt, 1), Square(0, 1, 1), Square(0, 1, 0)}; },
       0, {}},
  };
  for (const Program* p : BothPrograms)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      std::vector<SessionStep> steps = c.Steps(*p);
      steps.push_back(At(0, 0));
      // The index of the Save press. Its read is taken before Save acts, so it shows what the
      // gesture alone has done.
      size_t saving = steps.size();
      Click(steps, SaveAt);
      steps.push_back(At(0, 0));
      Outcome out = Run(*p, font, steps);
      EXPECT_EQ(out.Status, 0);
      // Were Quit run with nothing changed, the program would end here and this read would be
      // missing.
      ASSERT_GT(out.Reads.size(), saving) << "the program ended before the Save press";
      const Read& before = out.Reads[saving];
      EXPECT_EQ(before.Selected, c.Selected);
      EXPECT_EQ(before.Highlight, c.Selected);
      EXPECT_TRUE(before.GridShows(c.Selected, *p));
      // With a stroke unsaved, Quit would ask before it ends, so the question on this row would
      // give it away where the number of reads does not.
      EXPECT_EQ(before.Text(StatusRow, 0, StatusColumns), StatusRowOf("")) << "no Quit ran";
      EXPECT_EQ(before.SaveShown, c.Painted.empty() ? 0 : 1);
      // Save is clicked in every case. Where nothing was painted the file must come out byte for
      // byte as it went in.
      EXPECT_EQ(out.File, WithSquaresSet(*p, font, c.Painted));
    }
}

TEST_F(EditingSession, APressRightAfterAButtonsReleaseIsAPressOfItsOwn) {
  // The button read its own release while it followed the press, so the very
  // next read with the left button down begins a new press.
  const struct {
    // Done looks at the last read and tells whether the second gesture took effect, one condition
    // for each kind of press.
    const char* What;
    std::vector<SessionStep> (*Then)(const Program&);
    bool (*Done)(const Read&, const Program&);
  } cases[] = {
      {"Clear", [](const Program&) { return std::vector<SessionStep>{On(ClearAt, 1), On(ClearAt, 0)}; },
       [](const Read& r, const Program& p) {
         // Clear has run when all bytes of glyph 0 are zero. The font's glyph 0 begins with 0x21,
         // so this does not hold from the start.
         return std::all_of(r.Glyph(0, p), r.Glyph(1, p), [](uint8_t b) { return b == 0; });
       }},
      {"a table press", [](const Program& p) { return std::vector<SessionStep>{Cell(p, 5, 1), Cell(p, 5, 0)}; },
       [](const Read& r, const Program&) { return r.Selected == 5; }},
      {"a stroke", [](const Program&) { return std::vector<SessionStep>{Square(0, 1, 1), Square(0, 1, 0)}; },
       [](const Read& r, const Program& p) { return (r.Glyph(0, p)[RowBytes(p)] & 0x80) != 0; }},
  };
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": Copy, then " + c.What);
      // Copy without a read between its release and the next press.
      std::vector<SessionStep> steps = {On(CopyAt, 1), On(CopyAt, 0)};
      // These follow the release directly. An idle step between would hide a press that is lost
      // right after a button's release.
      for (SessionStep s : c.Then(*p)) steps.push_back(s);
      steps.push_back(At(0, 0));
      Outcome out = Run(*p, p->Font(), steps);
      EXPECT_EQ(out.Status, 0);
      // The last read shows the result only if the program has taken in all the steps, so this
      // must hold before back() is used.
      ASSERT_EQ(out.Reads.size(), steps.size());
      EXPECT_TRUE(c.Done(out.Reads.back(), *p));
    }
}

TEST_F(EditingSession, AStrokePaintsNoGlyphOfAPageTurnedToWhileItLasts) {
  // Page 0's glyph 0 is painted, PgDn turns to page 1 under the held button:
  // the rest of the stroke must not land in page 1's glyph 0, even where
  // that glyph has the same code as the one the stroke began on.
  const struct {
    const char* What;
    // A page holds 64 glyphs. The block 2121 to 2160 has exactly 64 codes, so listing it twice
    // gives page 1 the codes of page 0, and a check by code alone could not tell the two glyphs
    // apart.
    std::vector<CodeBlock> Blocks;
  } cases[] = {
      {"page 1's glyph 0 has a code of its own", JisRows(1)},
      {"a block table listing codes 2121 to 2160 twice", {{0x2121, 0x2160}, {0x2121, 0x2160}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Bytes font = WideFontOf(c.Blocks);
    Program wide = Wide;
    // The glyphs move back by 4 bytes for each block: to 22 with one block and to 26 with two.
    // ByteOf would point into the wrong glyph without this.
    wide.GlyphsFrom = static_cast<int32_t>(18 + 4 * c.Blocks.size());
    std::vector<SessionStep> steps = {Square(0, 1, 1), Key(KeyPgDn), Square(1, 1, 1), Square(2, 1, 1),
                                      Square(2, 1, 0)};
    size_t turned = 2;  // the read after PgDn, the button still held
    Click(steps, SaveAt);
    steps.push_back(At(0, 0));
    Outcome out = Run(wide, font, steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_GT(out.Reads.size(), turned);
    EXPECT_EQ(out.Reads[turned].Page, 1);
    // Only the 20 columns up to the end of the code are compared, without the page number. While
    // the button is held the line still shows 2121, even in the first case, where page 1's glyph 0
    // has the code 2121 + 40 = 2161.
    EXPECT_EQ(out.Reads[turned].Text(3, 0, 20), HexCodeLine(0x2121, 2, 2).substr(0, 20))
        << "page 1's glyph 0 is shown under the code the stroke began on";
    size_t first = ByteOf(wide, {0, 0, 1});
    ASSERT_EQ(out.File.size(), font.size());
    EXPECT_NE(out.File[first] & 0x80, 0) << "the stroke's first square";
    // The byte with the stroke's first square is put back, so the search that follows finds a
    // change in any other byte of the file. If there is none it stops at the end and gives the
    // file's size.
    Bytes rest = out.File;
    rest[first] = font[first];
    size_t changed = static_cast<size_t>(std::mismatch(rest.begin(), rest.end(), font.begin()).first - rest.begin());
    // At 32 bytes a glyph the offset gives the glyph's number in the file, so a failure names the
    // glyph hit: 64 would be glyph 0 of page 1.
    EXPECT_EQ(changed, font.size()) << "file glyph " << (static_cast<int>(changed) - wide.GlyphsFrom) / 32
                                    << " changed";
  }
}

// --- strokes without gaps ----------------------------------------------------------

Bytes WithSquaresCleared(const Program& p, Bytes font, const std::vector<SquareOf>& squares) {
  // The complement is worked out as an int, so it is cut back to a byte before it masks. Squares
  // outside the list keep their bits.
  for (const SquareOf& s : squares) font[ByteOf(p, s)] &= static_cast<uint8_t>(~MaskOf(s));
  return font;
}

TEST_F(EditingSession, AFastStrokePaintsEverySquareOnTheLineBetweenTwoSamples) {
  struct Case {
    const char* What;
    std::vector<SessionStep> Stroke;  // with the button held; a release follows
    std::vector<SquareOf> Painted;   // every square the stroke writes, nothing else
  };
  // A line has one square for each step along its longer side, and the other coordinate goes to
  // the nearest square. From (0, 1) to (2, 7), x grows by a third for each row: 0, 0.33, 0.67, 1,
  // 1.33, 1.67, 2, which gives 0, 0, 1, 1, 1, 2, 2. Each stroke here begins on a clear square and
  // so sets what it crosses.
  const Case cases[] = {
      {"along a row", {Square(0, 1, 1), Square(5, 1, 1)}, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}}},
      {"backwards along a row", {Square(4, 1, 1), Square(1, 1, 1)}, {{0, 4, 1}, {0, 3, 1}, {0, 2, 1}, {0, 1, 1}}},
      {"a diagonal", {Square(0, 1, 1), Square(4, 5, 1)}, {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
      {"a steep line",
       {Square(0, 1, 1), Square(2, 7, 1)},
       {{0, 0, 1}, {0, 0, 2}, {0, 1, 3}, {0, 1, 4}, {0, 1, 5}, {0, 2, 6}, {0, 2, 7}}},
      {"a flat line upwards", {Square(0, 3, 1), Square(6, 1, 1)},
       {{0, 0, 3}, {0, 1, 3}, {0, 2, 2}, {0, 3, 2}, {0, 4, 2}, {0, 5, 1}, {0, 6, 1}}},
      {"a corner: two lines", {Square(0, 1, 1), Square(3, 1, 1), Square(3, 4, 1)},
       {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 3, 2}, {0, 3, 3}, {0, 3, 4}}},
      {"a still pointer, then on", {Square(1, 1, 1), Square(1, 1, 1), Square(3, 1, 1)},
       {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}}},
      // Outside the grid nothing is painted and the line breaks: the next
      // sample inside starts from its own square, in the same stroke.
      {"out of the grid and back", {Square(0, 1, 1), On(Nowhere, 1), Square(5, 1, 1)}, {{0, 0, 1}, {0, 5, 1}}},
      {"through the table and back", {Square(0, 1, 1), At(40, 400, 1), Square(4, 1, 1), Square(6, 1, 1)},
       {{0, 0, 1}, {0, 4, 1}, {0, 5, 1}, {0, 6, 1}}},
  };
  for (const Program* p : BothPrograms)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      std::vector<SessionStep> steps = c.Stroke;
      // This step has the button up and ends the stroke. Without it the Save press would be read
      // as more of the same press.
      steps.push_back(At(0, 0));
      Click(steps, SaveAt);
      steps.push_back(At(0, 0));
      Outcome out = Run(*p, font, steps);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), steps.size());
      EXPECT_TRUE(out.Reads.back().GridShows(0, *p));
      // The whole file is compared, so a square painted beside the line fails as much as one left
      // out. In rows where the font has squares set, the line may cross them and they stay set.
      EXPECT_EQ(out.File, WithSquaresSet(*p, font, c.Painted));
    }
}

TEST_F(EditingSession, AFastStrokeFromASetSquareClearsTheWholeLine) {
  for (const Program* p : BothPrograms) {
    SCOPED_TRACE(p->Name);
    Bytes font = p->Font();
    // The diagonal from (0, 0) to (7, 7) crosses eight rows and fits the width of both editors'
    // glyphs.
    const std::vector<SquareOf> line = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 4, 4}, {0, 5, 5}, {0, 6, 6},
                                        {0, 7, 7}};
    // Set along the diagonal in the font, so the stroke begins on a set square.
    Bytes set = WithSquaresSet(*p, font, line);
    std::vector<SessionStep> steps = {Square(0, 0, 1), Square(7, 7, 1), Square(7, 7, 0)};
    Click(steps, SaveAt);
    steps.push_back(At(0, 0));
    Outcome out = Run(*p, set, steps);
    EXPECT_EQ(out.Status, 0);
    // The first square decides for the whole stroke: it was set, so every square on the line is
    // cleared. The font's other squares must be as they were.
    EXPECT_EQ(out.File, WithSquaresCleared(*p, set, line));
  }
}

// --- wideglyf: the cells past the last code ------------------------------------

// 70 codes: page 1 holds 6, then whatever the file holds after its glyphs.
Bytes Wide70() { return WideFontOf({{0x2121, 0x2166}}, Bytes(48, 0x5A)); }

TEST_F(EditingSession, WideglyfSelectsNoCellPastTheLastCode) {
  Bytes font = Wide70();
  // The numbers beside the steps are their indexes, and the table below uses them. Since a read
  // comes before its step, the result of steps 1 and 2 is looked for at read 3.
  const std::vector<SessionStep> steps = {
      Key(KeyPgDn),                                            // 0: page 1, cell 0
      Cell(Wide, 10, 1),    Cell(Wide, 10, 0),                 // 1, 2: a press past the last code
      Cell(Wide, 2, 1),     Cell(Wide, 20, 1), Cell(Wide, 20, 0),  // 3-5: from cell 2 past it
      Key(KeyRight),        Key(KeyRight), Key(KeyRight), Key(KeyRight),  // 6-9: to 5, no further
      Key(KeyDown),                                            // 10: 45 has no code
      At(0, 0),                                                // 11
  };
  Outcome out = Run(Wide, font, steps);
  EXPECT_EQ(out.Status, 0);
  ASSERT_EQ(out.Reads.size(), steps.size());
  const struct {
    size_t Read;
    // Four Rights from cell 2 stop at cell 5, the last of the page's 6 codes. Down would go one
    // table row of 40 cells on, to 45, and so stays at 5 too.
    int16_t Selected;
  } expected[] = {{1, 0}, {3, 0}, {6, 2}, {10, 5}, {11, 5}};
  for (const auto& e : expected) {
    EXPECT_EQ(out.Reads[e.Read].Page, 1) << "read " << e.Read;
    EXPECT_EQ(out.Reads[e.Read].Selected, e.Selected) << "read " << e.Read;
    EXPECT_EQ(out.Reads[e.Read].Highlight, e.Selected) << "read " << e.Read;
  }
  // Cell 5 of page 1 is file glyph 64 + 5 = 69, and 2121 + 45 hexadecimal is 2166, the block's
  // last code.
  EXPECT_EQ(out.Reads[11].Text(3, 0, 33), HexCodeLine(0x2166, 2, 2));
}

TEST_F(EditingSession, WideglyfTurningOntoTheLastPageFromPastItsCodesSelectsItsLastCode) {
  const struct {
    const char* What;
    std::vector<SessionStep> Turn;
  } cases[] = {
      {"PgDn", {Key(KeyPgDn)}},
      {"NEXT", {On(NextAt, 1), On(NextAt, 0)}},
      {"End", {Key(KeyEnd)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Cell 50 has a code on page 0 but none on page 1, where the codes end at cell 5. The
    // selection must come back to that cell whichever way the page is turned.
    std::vector<SessionStep> steps = {Cell(Wide, 50, 1), Cell(Wide, 50, 0)};
    steps.insert(steps.end(), c.Turn.begin(), c.Turn.end());
    steps.push_back(At(0, 0));
    Outcome out = Run(Wide, Wide70(), steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    EXPECT_EQ(out.Reads[2].Selected, 50);
    const Read& last = out.Reads.back();
    EXPECT_EQ(last.Page, 1);
    EXPECT_EQ(last.Selected, 5);
    EXPECT_EQ(last.Highlight, 5);
    EXPECT_TRUE(last.GridShows(5, Wide));
    EXPECT_EQ(last.Text(3, 0, 33), HexCodeLine(0x2166, 2, 2));
  }
}

TEST_F(EditingSession, WideglyfEditsNothingOnAPageWithoutCodes) {
  // 128 codes: page 2 has none, and its cells show the bytes after the glyphs.
  Bytes font = WideFontOf({{0x4000, 0x407F}}, Bytes(64, 0xA5));
  std::vector<SessionStep> steps = {Key(KeyEnd), Cell(Wide, 3, 1), Cell(Wide, 3, 0)};
  // The first step after the selection on page 2 was tried. Its read is what every later one is
  // compared with.
  const size_t onPage2 = steps.size();
  for (SessionStep s : {Square(0, 1, 1), Square(1, 1, 1), Square(1, 1, 0)}) steps.push_back(s);
  Click(steps, ClearAt);
  Click(steps, UndoAt);
  // The keys that shift, copy, paste, cut, undo and save, each sent while no code is selected.
  for (int16_t key : {KeyAltUp, KeyAltLeft, KeyCtrlC, KeyCtrlV, KeyCtrlX, KeyCtrlZ, KeyCtrlS})
    steps.push_back(Key(key));
  steps.push_back(At(0, 0));
  Outcome out = Run(Wide, font, steps);
  EXPECT_EQ(out.Status, 0);
  ASSERT_EQ(out.Reads.size(), steps.size());
  EXPECT_EQ(out.Reads[onPage2].Page, 2);
  // A page without codes shows 0 as its code. The 128 codes fill pages 0 and 1 exactly, and the
  // view still has a third page after them.
  EXPECT_EQ(out.Reads[onPage2].Text(3, 0, 33), HexCodeLine(0, 3, 3));
  // Each read is checked, not just the last, so an edit that a later Undo took back would be found
  // as well.
  for (size_t i = onPage2; i < out.Reads.size(); i++) {
    EXPECT_EQ(out.Reads[i].Glyphs, out.Reads[onPage2].Glyphs) << "read " << i;
    EXPECT_EQ(out.Reads[i].SaveShown, 0) << "read " << i;
  }
  EXPECT_EQ(out.LastStep, steps.size()) << "nothing to save: one Esc ends the run";
  EXPECT_EQ(out.File, font);
  EXPECT_FALSE(out.HasBackup);
}

// --- Undo is a change --------------------------------------------------------

TEST_F(EditingSession, AnUndoAfterASaveIsSavedAgain) {
  const struct {
    const char* What;
    bool TurnPages;  // wideglyf: NEXT and PREV between the Undo and the save
    bool ByKey;      // Ctrl-S, else the Save button
  } cases[] = {{"Save button", false, false}, {"Ctrl-S", false, true}, {"NEXT, PREV, then Save", true, false}};
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      // slimglyf has no NEXT and PREV, so the case with page turns is run in wideglyf alone.
      if (c.TurnPages && p != &Wide) continue;
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      std::vector<SessionStep> steps;
      PaintOnce(steps);
      Click(steps, SaveAt);
      steps.push_back(At(0, 0));
      // The idle step after the Save click: its read shows the font saved and the Save button
      // gone. The indexes below mark the states after the Undo and before the second save in the
      // same way.
      const size_t saved = steps.size() - 1;
      Click(steps, UndoAt);
      steps.push_back(At(0, 0));
      const size_t undone = steps.size() - 1;
      // Turning away and back makes wideglyf put page 0 aside and show it again. The undone glyph
      // has to survive that and still count as unsaved.
      if (c.TurnPages) {
        Click(steps, NextAt);
        Click(steps, PrevAt);
      }
      steps.push_back(At(0, 0));
      const size_t beforeSave = steps.size() - 1;
      if (c.ByKey)
        steps.push_back(Key(KeyCtrlS));
      else
        Click(steps, SaveAt);
      steps.push_back(At(0, 0));
      Outcome out = Run(*p, font, steps);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), steps.size());
      EXPECT_EQ(out.Reads[saved].SaveShown, 0);
      EXPECT_EQ(out.Reads[undone].SaveShown, 1) << "the Undo is a change to save";
      const Read& back = out.Reads[beforeSave];
      EXPECT_EQ(back.Page, 0);
      EXPECT_TRUE(std::equal(back.Glyph(0, *p), back.Glyph(1, *p), font.begin() + p->GlyphsFrom))
          << "glyph 0 as it was before the stroke";
      EXPECT_TRUE(back.GridShows(0, *p));
      EXPECT_EQ(back.SaveShown, 1);
      EXPECT_EQ(out.Reads.back().SaveShown, 0);
      EXPECT_EQ(out.File, font) << "the saved font has the glyph undone";
      // The backup still holds the font from before the first save. The file that the second save
      // replaced had the stroke in it, and it must not take the backup's place.
      EXPECT_EQ(out.Backup, font);
    }
}

// --- quitting with unsaved changes asks once -----------------------------------

TEST_F(EditingSession, QuittingWithUnsavedChangesAsksOnceAndASecondRequestInARowEnds) {
  const struct {
    const char* What;
    bool Edit;   // a stroke first
    bool Saves;  // the steps save it
    std::vector<SessionStep> Steps;
    // Counted from the first of the case's own steps, as are Asking and Clear. An Esc ends at the
    // read of its key, and Quit at the read of its release, so the second click of Quit, Quit ends
    // at step 4.
    size_t EndsAt;                // the step whose read was the program's last
    std::vector<size_t> Asking;   // reads that show the question
    std::vector<size_t> Clear;    // reads with the status row blank
  } cases[] = {
      {"Esc, Esc", true, false, {Key(KeyEsc), At(0, 0), Key(KeyEsc), At(0, 0)}, 2, {1}, {}},
      {"Alt-X, Alt-X", true, false, {Key(KeyAltX), At(0, 0), Key(KeyAltX), At(0, 0)}, 2, {1}, {}},
      {"Quit, Quit", true, false, {On(QuitAt, 1), On(QuitAt, 0), On(QuitAt, 0), On(QuitAt, 1), On(QuitAt, 0), At(0, 0)},
       4, {2}, {}},
      {"Esc, Quit", true, false, {Key(KeyEsc), On(QuitAt, 0), On(QuitAt, 1), On(QuitAt, 0), At(0, 0)}, 3, {1}, {}},
      {"Quit, Alt-X", true, false, {On(QuitAt, 1), On(QuitAt, 0), On(QuitAt, 0), Key(KeyAltX), At(0, 0)}, 3, {2}, {}},
      {"moving the pointer between is no answer", true, false,
       {Key(KeyEsc), At(300, 200), At(310, 210), Key(KeyEsc), At(0, 0)}, 3, {1, 2, 3}, {}},
      {"a key between asks again", true, false,
       {Key(KeyEsc), At(0, 0), Key(KeyRight), At(0, 0), Key(KeyEsc), At(0, 0), Key(KeyEsc), At(0, 0)}, 6, {1, 5}, {3}},
      {"a press between asks again", true, false,
       {Key(KeyEsc), At(0, 0), On(Nowhere, 1), On(Nowhere, 0), Key(KeyAltX), At(0, 0), On(QuitAt, 1), On(QuitAt, 0),
        At(0, 0)},
       7, {1, 5}, {3}},
      {"Quit slid off is a press between", true, false,
       {Key(KeyEsc), At(0, 0), On(QuitAt, 1), On(Nowhere, 1), On(Nowhere, 0), Key(KeyEsc), At(0, 0), Key(KeyEsc),
        At(0, 0)},
       7, {1, 6}, {5}},
      {"nothing to save: one Esc", false, false, {Key(KeyEsc), At(0, 0)}, 0, {}, {}},
      {"nothing to save: one Alt-X", false, false, {Key(KeyAltX), At(0, 0)}, 0, {}, {}},
      {"nothing to save: one Quit", false, false, {On(QuitAt, 1), On(QuitAt, 0), At(0, 0)}, 1, {}, {}},
      {"after a save: one Esc", true, true, {On(SaveAt, 1), On(SaveAt, 0), Key(KeyEsc), At(0, 0)}, 2, {}, {}},
  };
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      std::vector<SessionStep> steps;
      if (c.Edit) PaintOnce(steps);
      // Where the case's steps begin: 2 after a stroke, 0 without one. It is added to each index
      // from the table.
      const size_t from = steps.size();
      steps.insert(steps.end(), c.Steps.begin(), c.Steps.end());
      Outcome out = Run(*p, font, steps);
      EXPECT_EQ(out.Status, 0);
      // Ending too soon would mean that no question was asked, and ending later that the second
      // request was not taken as an answer. The last step read tells both.
      EXPECT_EQ(out.LastStep, from + c.EndsAt) << "the program's last read";
      for (size_t i : c.Asking) {
        ASSERT_GT(out.Reads.size(), from + i) << "ended before read " << i;
        // The question must fill its row to the end with blanks, so that nothing of an earlier
        // message stays behind it.
        EXPECT_EQ(out.Reads[from + i].Text(StatusRow, 0, StatusColumns), StatusRowOf(QuitQuestion)) << "read " << i;
      }
      for (size_t i : c.Clear) {
        ASSERT_GT(out.Reads.size(), from + i) << "ended before read " << i;
        EXPECT_EQ(out.Reads[from + i].Text(StatusRow, 0, StatusColumns), StatusRowOf("")) << "read " << i;
      }
      EXPECT_EQ(out.File, c.Saves ? WithSquaresSet(*p, font, {{0, 0, 1}}) : font) << "quitting saves nothing";
    }
}

// --- Ctrl-S -------------------------------------------------------------------

TEST_F(EditingSession, CtrlSSavesAsTheSaveButtonAndWithNothingToSaveDoesNothing) {
  for (const Program* p : BothPrograms) {
    SCOPED_TRACE(p->Name);
    Bytes font = p->Font();

    // With nothing changed, the read after Ctrl-S must show the same screen as the read before it,
    // to the last pixel.
    Outcome idle = Run(*p, font, {At(0, 0), Key(KeyCtrlS), At(0, 0)});
    EXPECT_EQ(idle.Status, 0);
    ASSERT_EQ(idle.Reads.size(), 3u);
    EXPECT_EQ(idle.Reads[2].Screen, idle.Reads[1].Screen);
    EXPECT_EQ(idle.Reads[2].SaveShown, 0);
    EXPECT_EQ(idle.LastStep, 3u) << "still nothing to save: one Esc ends the run";
    EXPECT_EQ(idle.File, font);
    EXPECT_FALSE(idle.HasBackup) << "nothing was saved";

    // The steps are the stroke at 0 and 1, an idle read at 2, Ctrl-S at 3 and an idle read at 4.
    // Reads 2 and 4 therefore show the state before and after the save.
    std::vector<SessionStep> steps;
    PaintOnce(steps);
    steps.push_back(At(0, 0));
    steps.push_back(Key(KeyCtrlS));
    steps.push_back(At(0, 0));
    Outcome edited = Run(*p, font, steps);
    EXPECT_EQ(edited.Status, 0);
    ASSERT_EQ(edited.Reads.size(), steps.size());
    EXPECT_EQ(edited.Reads[2].SaveShown, 1);
    EXPECT_EQ(edited.Reads[4].SaveShown, 0);
    EXPECT_EQ(edited.LastStep, steps.size()) << "saved: one Esc ends the run";
    EXPECT_EQ(edited.File, WithSquaresSet(*p, font, {{0, 0, 1}}));
    EXPECT_TRUE(edited.HasBackup);
    EXPECT_EQ(edited.Backup, font);
    ASSERT_FALSE(edited.Titles.empty());
    // While a change is unsaved the title carries a mark, so the last title set must be the plain
    // one again.
    EXPECT_EQ(edited.Titles.back(), std::string(p->Name) + " - " + edited.Path + " (F1: keys)")
        << "the title lost its mark";
  }
}

// --- wideglyf: page keys and typed codes ----------------------------------------

// Three rows of 94 codes: 282 glyphs on five pages, 26 on the last.
Bytes Wide282() { return WideFontOf(JisRows(3)); }
// Three block entries put glyph 0 at 18 + 12 = 30. Taking over Wide.Header relies on Wide being
// defined above in this file, since objects of one file are initialised in that order.
const Program Wide3{"wideglyf", WideglyfMain, Wide282, 16, 18 + 3 * 4, HexCodeLine(0x2121, 1, 5), Wide.Header};
// Each row has 94 codes and the next starts 100 hexadecimal higher. For k = 94 this gives 2221,
// and for k = 281, with two full rows before it and 93 codes into the third, 237E.
uint16_t JisCodeAt(int k) { return static_cast<uint16_t>(0x2121 + 0x100 * (k / 94) + k % 94); }

TEST_F(EditingSession, WideglyfPageKeysAndTypedCodesGoWhereTheySay) {
  const struct {
    const char* What;
    std::vector<int16_t> Keys;
    // Codes are counted over all rows and then split into pages of 64. 2321 is glyph 188 = 2 * 64
    // + 60, so page 2, cell 60; 237E is glyph 281 = 4 * 64 + 25, the last one. A code that does
    // not exist leaves both page and cell as they were.
    int16_t Page, Selected;
    const char* Status;
  } cases[] = {
      {"the first screen", {}, 0, 0, ""},
      {"End", {KeyEnd}, 4, 0, ""},
      {"End, Home", {KeyEnd, KeyHome}, 0, 0, ""},
      {"End keeps the cell", {KeyRight, KeyRight, KeyRight, KeyEnd}, 4, 3, ""},
      {"Home keeps the cell", {KeyPgDn, KeyRight, KeyHome}, 0, 1, ""},
      {"End from a cell past the last code", {KeyDown, KeyEnd}, 4, 25, ""},
      {"Ctrl-End", {KeyCtrlEnd}, 4, 25, ""},
      {"Ctrl-Home", {KeyPgDn, KeyPgDn, KeyRight, KeyCtrlHome}, 0, 0, ""},
      {"237E", {'2', '3', '7', 'E', KeyEnter}, 4, 25, ""},
      {"237e", {'2', '3', '7', 'e', KeyEnter}, 4, 25, ""},
      {"2130", {'2', '1', '3', '0', KeyEnter}, 0, 15, ""},
      {"2221, the second row's first", {'2', '2', '2', '1', KeyEnter}, 1, 30, ""},
      {"2321, the third row's first", {'2', '3', '2', '1', KeyEnter}, 2, 60, ""},
      {"2121 from the last page", {KeyEnd, KeyRight, '2', '1', '2', '1', KeyEnter}, 0, 0, ""},
      {"2120, before the first", {KeyRight, '2', '1', '2', '0', KeyEnter}, 0, 1, "no such code"},
      {"217F, between rows", {KeyRight, '2', '1', '7', 'F', KeyEnter}, 0, 1, "no such code"},
      {"2421, past the last", {KeyEnd, KeyRight, '2', '4', '2', '1', KeyEnter}, 4, 1, "no such code"},
  };
  Bytes font = Wide3.Font();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<SessionStep> steps;
    for (int16_t key : c.Keys) steps.push_back(Key(key));
    steps.push_back(At(320, 240));
    Outcome out = Run(Wide3, font, steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    const Read& last = out.Reads.back();
    EXPECT_EQ(last.Page, c.Page);
    EXPECT_EQ(last.Selected, c.Selected);
    EXPECT_EQ(last.Highlight, c.Selected);
    // The glyph's number in the file, worked out from the expected page and cell. It ties together
    // the loaded bytes and the code on row 3, so a page loaded from the wrong place fails even
    // when its number is right.
    int k = c.Page * 64 + c.Selected;
    EXPECT_TRUE(std::equal(last.Glyph(c.Selected, Wide3), last.Glyph(c.Selected + 1, Wide3),
                           font.begin() + ByteOf(Wide3, {k, 0, 0})))
        << "the page loaded is the one shown";
    EXPECT_TRUE(last.GridShows(c.Selected, Wide3));
    EXPECT_EQ(last.Text(3, 0, 33), HexCodeLine(JisCodeAt(k), c.Page + 1, 5));
    EXPECT_EQ(last.Text(StatusRow, 0, StatusColumns), StatusRowOf(c.Status));
  }
}

TEST_F(EditingSession, WideglyfShowsTheCodeBeingTypedAndEscDropsItWithoutQuitting) {
  // Read n shows the screen after n keys. Nothing is unsaved here, so an Esc taken as a request to
  // quit would end the run at once, and the later reads would be missing.
  Outcome out =
      Run(Wide3, Wide282(), {Key('2'), Key('1'), Key('2'), Key(KeyEsc), Key(KeyEnter), Key(KeyEsc), At(0, 0)});
  EXPECT_EQ(out.Status, 0);
  ASSERT_GE(out.Reads.size(), 6u);
  EXPECT_EQ(out.Reads[1].Text(3, 0, 18), "  GO TO CODE = 2_ ");
  EXPECT_EQ(out.Reads[2].Text(3, 0, 19), "  GO TO CODE = 21_ ");
  EXPECT_EQ(out.Reads[3].Text(3, 0, 20), "  GO TO CODE = 212_ ");
  EXPECT_EQ(out.Reads[4].Text(3, 0, 33), HexCodeLine(0x2121, 1, 5)) << "Esc dropped the code";
  EXPECT_EQ(out.Reads[5].Page, 0) << "Enter with nothing typed goes nowhere";
  EXPECT_EQ(out.Reads[5].Selected, 0);
  EXPECT_EQ(out.Reads[5].Text(StatusRow, 0, StatusColumns), StatusRowOf(""));
  // The step after the second Esc is not read any more, which is why the reads are only required
  // to be at least six.
  EXPECT_EQ(out.LastStep, 5u) << "the first Esc only dropped the code; the second ended the run";
}

TEST_F(EditingSession, WideglyfDropsATypedCodeOnEscOrANewPress) {
  const struct {
    const char* What;
    std::vector<SessionStep> Drop;
    int16_t Selected;
  } cases[] = {
      {"Esc", {Key(KeyEsc)}, 0},
      {"a press in the table", {Cell(Wide3, 3, 1), Cell(Wide3, 3, 0)}, 3},
      {"a press elsewhere", {On(Nowhere, 1), On(Nowhere, 0)}, 0},
      {"Copy", {On(CopyAt, 1), On(CopyAt, 0)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // With a change unsaved, so an Esc that asked to quit would show.
    std::vector<SessionStep> steps;
    // The stroke is made before the digits, because a press drops a code that is being typed.
    PaintOnce(steps);
    steps.push_back(Key('2'));
    steps.push_back(Key('3'));
    steps.insert(steps.end(), c.Drop.begin(), c.Drop.end());
    steps.push_back(At(320, 240));
    const size_t dropped = steps.size() - 1;
    steps.push_back(Key(KeyEnter));
    steps.push_back(At(320, 240));
    const size_t entered = steps.size() - 1;
    Outcome out = Run(Wide3, Wide282(), steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    // The line is back to the selected glyph's code, which for the press on cell 3 is 2124. A code
    // still being typed would show there instead.
    EXPECT_EQ(out.Reads[dropped].Text(3, 0, 33), HexCodeLine(JisCodeAt(c.Selected), 1, 5));
    EXPECT_EQ(out.Reads[dropped].Text(StatusRow, 0, StatusColumns), StatusRowOf(""));
    // Enter comes after the code was dropped. Had the digits 23 been kept, it would have gone
    // somewhere or said that there is no such code.
    EXPECT_EQ(out.Reads[entered].Page, 0);
    EXPECT_EQ(out.Reads[entered].Selected, c.Selected);
    EXPECT_EQ(out.Reads[entered].Text(StatusRow, 0, StatusColumns), StatusRowOf("")) << "Enter had no code to go to";
    // The ending's Escs were still read, so none of the steps before them ended the program.
    EXPECT_GT(out.LastStep, entered) << "nothing quit";
  }
}

TEST_F(EditingSession, WideglyfGoingToATypedCodeKeepsTheEditsOfThePageLeft) {
  Bytes font = Wide3.Font();
  std::vector<SessionStep> steps;
  PaintOnce(steps);
  // Code 2321 is glyph 188, on page 2. The edited page 0 leaves the view before Save is clicked.
  for (int16_t key : std::vector<int16_t>{'2', '3', '2', '1', KeyEnter}) steps.push_back(Key(key));
  Click(steps, SaveAt);
  steps.push_back(At(0, 0));
  Outcome out = Run(Wide3, font, steps);
  EXPECT_EQ(out.Status, 0);
  ASSERT_EQ(out.Reads.size(), steps.size());
  EXPECT_EQ(out.Reads.back().Page, 2);
  // Save writes the changes of pages that are not shown, so the stroke on page 0 must be in the
  // file and all else as before.
  EXPECT_EQ(out.File, WithSquaresSet(Wide3, font, {{0, 0, 1}}));
}

TEST_F(EditingSession, SlimglyfGoesToADecimalCodeTyped) {
  const struct {
    const char* What;
    // The steps start from glyph 1, so a code that is refused or dropped leaves 1 selected, which
    // cannot be mistaken for a jump to code 0. Digits past the third and letters are passed over:
    // 1234 gives 123, and 1A2 gives 12.
    std::vector<SessionStep> Steps;  // from glyph 1
    int16_t Selected;
    const char* Status;
  } cases[] = {
      {"65", {Key('6'), Key('5'), Key(KeyEnter)}, 65, ""},
      {"065", {Key('0'), Key('6'), Key('5'), Key(KeyEnter)}, 65, ""},
      {"0", {Key('0'), Key(KeyEnter)}, 0, ""},
      {"255, the last", {Key('2'), Key('5'), Key('5'), Key(KeyEnter)}, 255, ""},
      {"256, past the last", {Key('2'), Key('5'), Key('6'), Key(KeyEnter)}, 1, "no such code"},
      {"999", {Key('9'), Key('9'), Key('9'), Key(KeyEnter)}, 1, "no such code"},
      {"1234: three digits at the most", {Key('1'), Key('2'), Key('3'), Key('4'), Key(KeyEnter)}, 123, ""},
      {"1A2: no hexadecimal digit", {Key('1'), Key('A'), Key('2'), Key(KeyEnter)}, 12, ""},
      {"Enter with nothing typed", {Key(KeyEnter)}, 1, ""},
      {"dropped by Esc", {Key('6'), Key('5'), Key(KeyEsc), Key(KeyEnter)}, 1, ""},
      {"dropped by a press", {Key('6'), Key('5'), On(Nowhere, 1), On(Nowhere, 0), Key(KeyEnter)}, 1, ""},
      {"dropped by a press in the table", {Key('6'), Key('5'), Cell(Slim, 3, 1), Cell(Slim, 3, 0), Key(KeyEnter)}, 3,
       ""},
  };
  Bytes font = Slim.Font();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // With a change unsaved, so an Esc that asked to quit would show.
    std::vector<SessionStep> steps = {Key(KeyRight), Square(0, 1, 1), Square(0, 1, 0)};
    steps.insert(steps.end(), c.Steps.begin(), c.Steps.end());
    steps.push_back(At(320, 240));
    Outcome out = Run(Slim, font, steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    const Read& last = out.Reads.back();
    EXPECT_EQ(last.Selected, c.Selected);
    EXPECT_EQ(last.Highlight, c.Selected);
    EXPECT_TRUE(last.GridShows(c.Selected, Slim));
    char line[32];
    // The code is padded to three columns, so the line has 20 characters with one digit or with
    // three.
    std::snprintf(line, sizeof line, "  CHAR CODE = %-3d   ", c.Selected);
    EXPECT_EQ(last.Text(3, 0, 20), line);
    EXPECT_EQ(last.Text(StatusRow, 0, StatusColumns), StatusRowOf(c.Status));
    EXPECT_GT(out.LastStep, steps.size() - 1) << "nothing quit";
  }
}

TEST_F(EditingSession, SlimglyfShowsTheCodeBeingTyped) {
  // The fourth digit is not taken, so the reads after the third and the fourth key show the same
  // line. The blanks expected behind the cursor catch remains of the longer line that was there
  // before.
  Outcome out = Run(Slim, Slim.Font(), {Key('6'), Key('5'), Key('5'), Key('1'), Key(KeyEsc), At(0, 0)});
  EXPECT_EQ(out.Status, 0);
  ASSERT_EQ(out.Reads.size(), 6u);
  EXPECT_EQ(out.Reads[1].Text(3, 0, 21), "  GO TO CODE = 6_    ");
  EXPECT_EQ(out.Reads[2].Text(3, 0, 21), "  GO TO CODE = 65_   ");
  EXPECT_EQ(out.Reads[3].Text(3, 0, 21), "  GO TO CODE = 655_  ");
  EXPECT_EQ(out.Reads[4].Text(3, 0, 21), "  GO TO CODE = 655_  ");
  EXPECT_EQ(out.Reads[5].Text(3, 0, 21), "  CHAR CODE = 0      ") << "Esc dropped the code";
}

// --- help on screen ---------------------------------------------------------------

TEST_F(EditingSession, F1ShowsTheKeysAndButtonsUntilTheNextKeyOrPressWhichDoesNothingElse) {
  const struct {
    const char* What;
    std::vector<SessionStep> Close;
  } cases[] = {
      {"Right", {Key(KeyRight)}},
      {"Esc", {Key(KeyEsc)}},
      {"Ctrl-Z", {Key(KeyCtrlZ)}},
      {"F1 again", {Key(KeyF1)}},
      {"a digit and Enter", {Key('3'), Key(KeyEnter)}},
      {"a press in the table", {Cell(Slim, 3, 1), Cell(Slim, 3, 0)}},
      {"a stroke in the grid", {Square(0, 2, 1), Square(3, 2, 1), Square(3, 2, 0)}},
      {"a press on Clear", {On(ClearAt, 1), On(ClearAt, 0)}},
  };
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      // With a change unsaved, so an Esc that asked to quit would show.
      std::vector<SessionStep> steps;
      PaintOnce(steps);
      steps.push_back(At(320, 240));
      steps.push_back(At(320, 240));
      // The second of two idle steps. The read of the first still has the pointer line of the
      // stroke, while this one has the position that the last read of the session will have too,
      // so the two screens can be compared whole.
      const size_t before = steps.size() - 1;
      steps.push_back(Key(KeyF1));
      steps.push_back(At(320, 240));
      const size_t shown = steps.size() - 1;
      // The key or press that closes the help is used up by it. Right must not move the selection,
      // a stroke must not paint and Clear must not clear, and after a digit the Enter finds no
      // code typed.
      steps.insert(steps.end(), c.Close.begin(), c.Close.end());
      steps.push_back(At(320, 240));
      steps.push_back(At(320, 240));
      Outcome out = Run(*p, font, steps);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), steps.size());
      const Read& help = out.Reads[shown];
      EXPECT_EQ(help.Text(2, 1, 40), "KEYS (the next key or press closes this)");
      // The panel lists what the editor has: page keys and PREV, NEXT in wideglyf alone, and
      // digits to F only where codes are hexadecimal.
      bool pages = p == &Wide, pageLine = false, digitsLine = false, prevNext = false;
      for (int row = 3; row <= 20; row++) {
        std::string line = help.Text(row, 1, 46);
        pageLine = pageLine || line.find("PgUp, PgDn") == 0;
        // Compared at the start of the line, so a key mentioned within another line's text does
        // not count.
        digitsLine = digitsLine || line.find(pages ? "0-9 A-F, Enter" : "0-9, Enter ") == 0;
        prevNext = prevNext || line.find("PREV, NEXT") != std::string::npos;
      }
      EXPECT_EQ(pageLine, pages);
      EXPECT_TRUE(digitsLine);
      EXPECT_EQ(prevNext, pages);
      EXPECT_EQ(help.Text(4, 1, 40), "Ctrl-C, X, V    copy, cut, paste        ") << "the pointer line stays under it";
      const Read& after = out.Reads.back();
      const Bytes& was = out.Reads[before].Screen;
      size_t differs = static_cast<size_t>(std::mismatch(after.Screen.begin(), after.Screen.end(), was.begin()).first -
                                           after.Screen.begin());
      // The offset of the first differing byte divided by 80 bytes a row gives the pixel row for
      // the message. With no difference the offset is the screen's size.
      EXPECT_EQ(differs, was.size()) << "the screen as it was; it differs at pixel row " << differs / 80;
      EXPECT_EQ(after.Selected, 0);
      EXPECT_EQ(after.Glyphs, out.Reads[before].Glyphs);
      EXPECT_EQ(after.SaveShown, 1);
      EXPECT_EQ(out.LastStep, steps.size() + 1) << "nothing quit: of the two Escs at the end the first asked";
    }
}

// A glyph taller than the panel's rows of text: its grid (at most 32 rows of
// squares) and its preview reach lower, and the panel covers them down to
// their last pixel row, where the views before F1 had pixels set. Every
// pixel of the glyphs is set, so every square and preview pixel shows.
TEST_F(EditingSession, F1CoversTheGridAndThePreviewOfATallGlyph) {
  const struct {
    const char* What;
    const Program* P;
    int XSize, YSize;
    // The frame ends at 100 + 8 * rows with at most 32 rows of squares: 356 for 32 rows and 348
    // for 31. The preview starts at pixel row 300, so a glyph of 124 rows ends at 300 + 124 - 1 =
    // 423 and one of 127 at 426.
    int LastRow;  // the lowest pixel row of the grid's frame or the preview
  } cases[] = {
      {"32x32: the frame", &Wide, 32, 32, 356},
      {"32x31", &Slim, 32, 31, 348},
      {"8x124: the preview", &Slim, 8, 124, 423},
      {"64x127, the largest", &Wide, 64, 127, 426},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.P->Name) + " " + c.What);
    auto set = [](int, int) { return uint8_t{0xFF}; };
    WideFont wide;
    wide.XSize = c.XSize;
    wide.YSize = c.YSize;
    wide.Blocks = JisRows(1);
    // The font is built to the size of the case, so Program gives only the entry point here. Its
    // XSize and its Font function are not used.
    Bytes font = c.P == &Wide ? MakeWideFont(wide, set) : MakeHalfWidthFont(c.XSize, c.YSize, set);
    std::vector<SessionStep> steps = {At(320, 240), Key(KeyF1), At(320, 240), Key(KeyRight), At(320, 240)};
    Outcome out = Run(*c.P, font, steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    // Step 0 leaves the views as drawn, step 1 opens the help and step 3 closes it. Reads 0, 2 and
    // 4 are thus before, during and after.
    const Read &before = out.Reads[0], &help = out.Reads[2], &after = out.Reads[4];
    ASSERT_EQ(help.Text(2, 1, 40), "KEYS (the next key or press closes this)");
    // Inside the panel's outline, below its last text row.
    int shown = 0;
    for (int x = 3; x <= 381; x++) shown += before.Pixel(x, c.LastRow) ? 1 : 0;
    // Checks the case itself: if the views had no pixel set in that row, the search below would
    // pass without proving that anything was covered.
    EXPECT_GT(shown, 0) << "the views reach row " << c.LastRow;
    // Text row 20 ends at pixel row 335, so the search starts just below the panel's text and goes
    // to the lowest row that the views reached.
    for (int y = 16 * 21 + 1; y <= c.LastRow; y++)
      for (int x = 3; x <= 381; x++)
        if (help.Pixel(x, y)) {
          ADD_FAILURE() << "pixel " << x << "," << y << " shows under the panel";
          // Ends the outer loop as well, so that a panel that is too short is reported by one
          // pixel and not by thousands.
          y = c.LastRow;
          break;
        }
    EXPECT_TRUE(after.Screen == before.Screen) << "the screen as it was";
  }
}

// --- the code line stays on row 3 ---------------------------------------------

TEST_F(EditingSession, ThePointerPositionNeverOverwritesTheCodeLine) {
  const struct {
    const char* What;
    std::vector<SessionStep> Steps;
  } cases[] = {
      {"Copy", {On(CopyAt, 1), On(CopyAt, 0)}},
      {"a stroke and Save", {Square(0, 1, 1), Square(0, 1, 0), On(SaveAt, 1), On(SaveAt, 0)}},
      {"a press slid off Clear", {On(ClearAt, 1), On(Nowhere, 1), On(Nowhere, 0)}},
      {"the question before quitting", {Square(0, 1, 1), Square(0, 1, 0), Key(KeyEsc)}},
  };
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      std::vector<SessionStep> steps = c.Steps;
      // Two idle steps at one point: the first moves the pointer there, and the read of the second
      // shows the line drawn for it.
      steps.push_back(At(10, 20));
      steps.push_back(At(10, 20));
      Outcome out = Run(*p, p->Font(), steps);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), steps.size());
      const Read& last = out.Reads.back();
      // The position must be on row 4 and the code still on row 3. The case steps include presses,
      // messages and a save, after which text drawn at a wrong place would land on the code.
      EXPECT_EQ(last.Text(4, 0, 18), "x = 10, y = 20    ");
      EXPECT_EQ(last.Text(3, 0, static_cast<int>(p->FirstCodeLine.size())), p->FirstCodeLine);
    }
}

// --- the pointer line ---------------------------------------------------------------

TEST_F(EditingSession, ThePointerLineNamesTheGlyphPixelUnderThePointer) {
  const struct {
    int16_t X, Y;
    const char* Slim;  // the line, and in wideglyf's 16x16 glyphs where it differs
    // A null here means that the line is the same as slimglyf's. A pixel is (position - 100) / 8,
    // so x = 164 is pixel 8, which a 16-wide glyph has and an 8-wide one has not.
    const char* Wide;
  } cases[] = {
      {104, 108, "x = 104, y = 108   pixel 0,1", nullptr},
      {101, 101, "x = 101, y = 101   pixel 0,0", nullptr},
      {100, 108, "x = 100, y = 108", nullptr},  // the frame's inner edge: no square
      {107, 107, "x = 107, y = 107   pixel 0,0", nullptr},  // the gap after a square belongs to it
      {163, 227, "x = 163, y = 227   pixel 7,15", "x = 163, y = 227   pixel 7,15"},
      {164, 120, "x = 164, y = 120", "x = 164, y = 120   pixel 8,2"},
      {227, 227, "x = 227, y = 227", "x = 227, y = 227   pixel 15,15"},
      {120, 228, "x = 120, y = 228", "x = 120, y = 228"},
      {639, 479, "x = 639, y = 479", nullptr},
      {5, 6, "x = 5, y = 6", nullptr},  // after a longer line: no remains
  };
  for (const Program* p : BothPrograms) {
    SCOPED_TRACE(p->Name);
    std::vector<SessionStep> steps;
    for (const auto& c : cases) steps.push_back(At(c.X, c.Y));
    // The read after a move shows its line, so the last case needs one more step behind it.
    steps.push_back(At(0, 0));
    Outcome out = Run(*p, p->Font(), steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    for (size_t i = 0; i < std::size(cases); i++) {
      std::string line = p == &Wide && cases[i].Wide != nullptr ? cases[i].Wide : cases[i].Slim;
      // The read after the move shows it, padded with blanks to 40 columns.
      EXPECT_EQ(out.Reads[i + 1].Text(4, 0, 41), line + std::string(41 - line.size(), ' ')) << line;
      EXPECT_EQ(out.Reads[i + 1].Text(3, 0, static_cast<int>(p->FirstCodeLine.size())), p->FirstCodeLine);
    }
  }
}

// --- guides --------------------------------------------------------------------------

// How the grid shows square (x, y): 0 all clear, 1 all set, 2 clear with its
// centre pixel lit, -1 anything else.
int SquareLook(const Read& r, int x, int y) {
  int lit = 0;
  // A square is 7 by 7 pixels, and the eighth row and column are the gap to the next. All 49 lit
  // means set, and a single lit pixel counts as a guide only at the centre, 3 pixels in from the
  // corner.
  for (int dy = 0; dy < 7; dy++)
    for (int dx = 0; dx < 7; dx++) lit += r.Pixel(100 + 8 * x + dx, 100 + 8 * y + dy) ? 1 : 0;
  if (lit == 0) return 0;
  if (lit == 49) return 1;
  if (lit == 1 && r.Pixel(103 + 8 * x, 103 + 8 * y)) return 2;
  return -1;
}

TEST_F(EditingSession, GuidesShowTheCentreOfEveryClearSquareUntilSwitchedOff) {
  const struct {
    const char* What;
    std::vector<SessionStep> Steps;
    bool Guides;   // at the last read
    int16_t Selected;
  } cases[] = {
      {"at start", {}, false, 0},
      {"g", {Key('g')}, true, 0},
      {"G", {Key('G')}, true, 0},
      {"g, then G", {Key('g'), Key('G')}, false, 0},
      {"kept for the next glyph", {Key('g'), Key(KeyRight)}, true, 1},
      {"kept through a stroke and Clear", {Key('G'), Square(0, 1, 1), Square(3, 1, 1), Square(3, 1, 0), On(ClearAt, 1),
                                           On(ClearAt, 0)}, true, 0},
      {"kept through Undo", {Key('G'), Square(0, 1, 1), Square(0, 1, 0), Key(KeyCtrlZ)}, true, 0},
  };
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      std::vector<SessionStep> steps = c.Steps;
      steps.push_back(At(0, 0));
      Outcome out = Run(*p, font, steps);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), steps.size());
      const Read& last = out.Reads.back();
      EXPECT_EQ(last.Selected, c.Selected);
      const uint8_t* glyph = last.Glyph(c.Selected, *p);
      int looks[3] = {0, 0, 0};
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < p->XSize; x++) {
          bool set = (glyph[y * RowBytes(*p) + x / 8] & (0x80 >> (x % 8))) != 0;
          int look = SquareLook(last, x, y);
          EXPECT_EQ(look, set ? 1 : c.Guides ? 2 : 0) << "square " << x << "," << y;
          // A look of -1 was reported by the check above and must not be used as an index.
          if (look >= 0) looks[look]++;
        }
      // Guides show on clear squares alone, so a glyph without any would leave the case with
      // nothing to prove.
      EXPECT_GT(looks[c.Guides ? 2 : 0], 0) << "some square of the glyph is clear";
      // Some cases also edit the glyph, but none saves, so the file must be as it was in each of
      // them.
      EXPECT_EQ(out.File, font) << "guides are no change";
    }
}

// --- mirror, flip, rotate, invert ----------------------------------------------------

// A glyph drawn as rows of # (set) and . (clear).
using Picture = std::vector<std::string>;

Bytes PackedGlyph(const Picture& rows) {
  // The width comes from the first row, so the rows of a picture must be equally long. Bits past
  // the width stay 0: a row of 5 takes one byte, and its lowest three bits are clear.
  int rowBytes = (static_cast<int>(rows[0].size()) + 7) / 8;
  Bytes glyph(rows.size() * rowBytes, 0);
  for (size_t y = 0; y < rows.size(); y++)
    for (size_t x = 0; x < rows[y].size(); x++)
      if (rows[y][x] == '#') glyph[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return glyph;
}

TEST_F(EditingSession, MirrorFlipRotateAndInvertAreEditsWithTheirUndo) {
  const struct {
    const char* What;
    int16_t Key;
    // Mirroring turns within the glyph's own width, not within the byte: in 5 columns 0x80 becomes
    // 0x08. Inverting leaves the unused bits clear, so the same row becomes 0x78. Rotating is a
    // quarter turn clockwise, which takes the left column, read from the bottom, to the top row,
    // and needs width and height to be equal.
    Picture Before, After;  // After empty: refused, nothing changes
  } cases[] = {
      {"Alt-H, 5x3", KeyAltH, {"#....", "##...", "..#.#"}, {"....#", "...##", "#.#.."}},
      {"Alt-V, 5x3", KeyAltV, {"#....", "##...", "..#.#"}, {"..#.#", "##...", "#...."}},
      {"Alt-I, 5x3", KeyAltI, {"#....", "##...", "..#.#"}, {".####", "..###", "##.#."}},
      {"Alt-H, 8x2", KeyAltH, {"#......#", "###....."}, {"#......#", ".....###"}},
      {"Alt-V, 8x2", KeyAltV, {"#......#", "###....."}, {"###.....", "#......#"}},
      {"Alt-I, 8x2", KeyAltI, {"#......#", "###....."}, {".######.", "...#####"}},
      {"Alt-H, 12x2", KeyAltH, {"#...........", "......######"}, {"...........#", "######......"}},
      {"Alt-I, 12x2", KeyAltI, {"#...........", "......######"}, {".###########", "######......"}},
      {"Alt-R, 3x3", KeyAltR, {"##.", "..#", "..."}, {"..#", "..#", ".#."}},
      {"Alt-R, 4x4", KeyAltR, {"#...", "#...", "#...", "####"}, {"####", "#...", "#...", "#..."}},
      {"Alt-R, 5x3", KeyAltR, {"#....", "##...", "..#.#"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const int16_t xSize = static_cast<int16_t>(c.Before[0].size()), ySize = static_cast<int16_t>(c.Before.size());
    const Bytes before = PackedGlyph(c.Before);
    const bool refused = c.After.empty();
    const Bytes after = refused ? before : PackedGlyph(c.After);
    // Only glyph 0 has the picture, and all the others are empty.
    Bytes font = MakeHalfWidthFont(xSize, ySize, [&](int g, int k) { return g == 0 ? before[k] : 0; });
    // A program of the case's own size. Its glyphs are not 16 rows high, so the checks below read
    // the start of Glyphs and single pixels and do without Glyph and GridShows.
    const Program small{"slimglyf", SlimglyfMain, nullptr, xSize, 17, "", ""};
    std::vector<SessionStep> steps = {Key(c.Key), At(0, 0), Key(KeyCtrlZ), At(0, 0)};
    Outcome out = Run(small, font, steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    const Read& done = out.Reads[1];
    // Whole bytes are compared, so bits set beyond the glyph's width would fail although no view
    // shows them.
    EXPECT_EQ(Bytes(done.Glyphs.begin(), done.Glyphs.begin() + after.size()), after);
    EXPECT_EQ(done.SaveShown, refused ? 0 : 1);
    EXPECT_EQ(done.Text(StatusRow, 0, StatusColumns), StatusRowOf(refused ? "rotate needs a square glyph" : ""));
    EXPECT_EQ(done.Text(12, 49, 9), refused ? "         " : " U n d o ");
    int rowBytes = (xSize + 7) / 8;
    for (int y = 0; y < ySize; y++)
      for (int x = 0; x < xSize; x++) {
        bool set = (after[y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
        EXPECT_EQ(done.Pixel(104 + 8 * x, 104 + 8 * y), set) << "grid square " << x << "," << y;
        EXPECT_EQ(done.Pixel(32 + x, 300 + y), set) << "preview pixel " << x << "," << y;
        // Glyph 0 is selected and its table cell is highlighted, so a set pixel is dark there and
        // a clear one lit. An edit has to reach all three views: grid, preview and table.
        EXPECT_EQ(done.Pixel(x, 350 + y), !set) << "table cell pixel " << x << "," << y << ", inverted";
      }
    const Read& undone = out.Reads[3];
    // When the rotation was refused there is nothing to undo, and Ctrl-Z must leave the glyph
    // alone as well.
    EXPECT_EQ(Bytes(undone.Glyphs.begin(), undone.Glyphs.begin() + before.size()), before);
    EXPECT_EQ(out.File, font) << "nothing saved";
  }
}

TEST_F(EditingSession, WideglyfKeepsATransformedGlyphAcrossPageTurnsAndSavesIt) {
  Bytes font = Wide.Font();
  std::vector<SessionStep> steps = {Key(KeyAltI), Key(KeyAltR), Key(KeyAltR), Key(KeyPgDn), Key(KeyPgUp),
                                    Key(KeyCtrlS), At(0, 0)};
  Outcome out = Run(Wide, font, steps);
  EXPECT_EQ(out.Status, 0);
  Bytes expected = font;
  // Inverted, then turned twice: a half turn, row r read backwards from row 15 - r.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      // Two quarter turns take square (x, y) from (15 - x, 15 - y): the top left corner comes from
      // the bottom right one.
      SquareOf to{0, x, y}, from{0, 15 - x, 15 - y};
      // Set where the source is clear, which is the inversion. The source is read from font and
      // not from expected, whose bits are already being overwritten.
      bool set = (font[ByteOf(Wide, from)] & MaskOf(from)) == 0;
      expected[ByteOf(Wide, to)] = static_cast<uint8_t>(set ? expected[ByteOf(Wide, to)] | MaskOf(to)
                                                             : expected[ByteOf(Wide, to)] & ~MaskOf(to));
    }
  EXPECT_EQ(out.File, expected);
  EXPECT_EQ(out.Backup, font);
}

// --- the desktop's clipboard -------------------------------------------------------------

// The picture of view glyph index as the clipboard carries it, read off the glyph's bits.
std::string PictureOf(const Read& r, int index, const Program& p) {
  std::string text;
  const uint8_t* glyph = r.Glyph(index, p);
  for (int y = 0; y < 16; y++) {
    // Every row is written in full and ends with a newline, the last one too, so an 8x16 glyph
    // makes 16 * 9 = 144 characters.
    for (int x = 0; x < p.XSize; x++) text += (glyph[y * RowBytes(p) + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
    text += '\n';
  }
  return text;
}

TEST_F(EditingSession, CopyPutsThePictureOnTheDesktopClipboard) {
  for (const Program* p : BothPrograms) {
    SCOPED_TRACE(p->Name);
    std::vector<SessionStep> steps = {Key(KeyCtrlC), At(0, 0), Key(KeyRight), Key(KeyCtrlX), At(0, 0)};
    Outcome out = Run(*p, p->Font(), steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    EXPECT_FALSE(out.Reads[0].ClipboardHeld) << "nothing there at start";
    EXPECT_TRUE(out.Reads[1].ClipboardHeld);
    // Compared with glyph 0 as it was in the read before Ctrl-C, and below with glyph 1 before
    // Ctrl-X, since Cut has changed that glyph by the next read.
    EXPECT_EQ(out.Reads[1].Clipboard, PictureOf(out.Reads[0], 0, *p));
    EXPECT_EQ(out.Reads[4].Clipboard, PictureOf(out.Reads[3], 1, *p)) << "Cut puts it there too";
  }
}

TEST_F(EditingSession, PasteTakesAPictureAnotherProgramPutOnTheDesktopClipboard) {
  const struct {
    const char* What;
    std::string Text;        // put on the clipboard before Ctrl-V, unless empty
    bool CopyFirst;          // Ctrl-C on glyph 1 first, then back to glyph 0
    // The two editors differ only where the picture has to be cut. Its width is that of its
    // longest line, here the second with 19 characters, so 19x20 is cut to the first 8 or 16
    // columns of the first 16 rows, and the status row says so.
    Picture Slim, Wide;      // glyph 0 after Ctrl-V: the rows from the top, all else clear; empty: glyph 0 as before
    std::string SlimStatus, WideStatus;
    bool Changed;            // Save and Undo shown
  } cases[] = {
      {"a smaller picture", "#.#\n.#.\n", false, {"#.#", ".#."}, {"#.#", ".#."}, "", "", true},
      {"blanks, CRLF and trailing blank lines", "# #\r\n  #\r\n\n\n", false, {"#.#", "..#"}, {"#.#", "..#"}, "", "",
       true},
      {"a picture too large", std::string(17, '#') + "\n" + std::string(19, '.') + "\n" +
                                  [] { std::string s; for (int i = 0; i < 18; i++) s += "#\n"; return s; }(),
       false, {"########", "........", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#"},
       {"################", "................", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#", "#"},
       "picture 19x20 cut to 8x16", "picture 19x20 cut to 16x16", true},
      {"no picture and nothing copied", "hello\n", false, {}, {}, "", "", false},
      {"nothing anywhere", "", false, {}, {}, "", "", false},
      {"after a copy, the other program's picture", "##\n", true, {"##"}, {"##"}, "", "", true},
  };
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      std::vector<SessionStep> steps;
      if (c.CopyFirst) {
        steps.push_back(Key(KeyRight));
        steps.push_back(Key(KeyCtrlC));
        steps.push_back(Key(KeyLeft));
      }
      steps.push_back(At(0, 0));
      ClipboardPuts puts;
      // Put at the idle step before Ctrl-V, so after the run's own copy if there was one. The
      // newer text must win over that copy.
      if (!c.Text.empty()) puts.push_back({steps.size() - 1, c.Text});
      steps.push_back(Key(KeyCtrlV));
      steps.push_back(At(0, 0));
      const size_t pasted = steps.size() - 1;
      steps.push_back(Key(KeyCtrlZ));
      steps.push_back(At(0, 0));
      Outcome out = Run(*p, font, steps, "", puts);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), steps.size());
      const Read& r = out.Reads[pasted];
      const Picture& want = p == &Wide ? c.Wide : c.Slim;
      Bytes expected(r.Glyph(0, *p), r.Glyph(1, *p));
      if (c.Changed) {
        // The paste replaces the whole glyph, so the squares outside a small picture are expected
        // to be clear and not to keep the font's bits.
        std::fill(expected.begin(), expected.end(), 0);
        for (size_t y = 0; y < want.size(); y++)
          for (size_t x = 0; x < want[y].size(); x++)
            if (want[y][x] == '#') expected[y * RowBytes(*p) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else {
        // Text that is no picture, with no copy made in the run to fall back on, leaves glyph 0 as
        // the font has it and offers no Undo.
        expected.assign(font.begin() + p->GlyphsFrom, font.begin() + p->GlyphsFrom + 16 * RowBytes(*p));
      }
      EXPECT_EQ(Bytes(r.Glyph(0, *p), r.Glyph(1, *p)), expected);
      EXPECT_TRUE(r.GridShows(0, *p));
      EXPECT_EQ(r.SaveShown, c.Changed ? 1 : 0);
      EXPECT_EQ(r.Text(12, 49, 9), c.Changed ? " U n d o " : "         ");
      EXPECT_EQ(r.Text(StatusRow, 0, StatusColumns), StatusRowOf(p == &Wide ? c.WideStatus : c.SlimStatus));
      const Read& undone = out.Reads.back();
      // One Ctrl-Z takes the whole paste back. Where nothing was pasted it has nothing to undo,
      // and the glyph is the font's all the same.
      EXPECT_TRUE(std::equal(undone.Glyph(0, *p), undone.Glyph(1, *p), font.begin() + p->GlyphsFrom));
    }
}

TEST_F(EditingSession, PasteTakesTheRunsOwnCopyWhenTheClipboardHoldsWhatTheRunPutThere) {
  for (const Program* p : BothPrograms) {
    SCOPED_TRACE(p->Name);
    Bytes font = p->Font();
    // The copy of glyph 2 is on the desktop; glyph 2 then changes: the paste is the copy.
    std::vector<SessionStep> steps = {Key(KeyRight), Key(KeyRight), Key(KeyCtrlC), Key(KeyAltI), Key(KeyLeft),
                                      Key(KeyCtrlV), At(0, 0)};
    Outcome out = Run(*p, font, steps);
    EXPECT_EQ(out.Status, 0);
    ASSERT_EQ(out.Reads.size(), steps.size());
    const Read& r = out.Reads.back();
    // Glyph 1 must equal glyph 2 as it was in the font at the time of the copy, not the inverted
    // glyph 2 that the run holds by now.
    EXPECT_TRUE(std::equal(r.Glyph(1, *p), r.Glyph(2, *p), font.begin() + p->GlyphsFrom + 2 * 16 * RowBytes(*p)));
  }
}

// --- redo ------------------------------------------------------------------------

// True when table cell 0, highlighted as the selected glyph, shows view glyph 0.
bool FirstCellShowsGlyph(const Read& r, const Program& p) {
  const uint8_t* glyph = r.Glyph(0, p);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < p.XSize; x++)
      if (r.Pixel(x, 350 + y) == ((glyph[y * RowBytes(p) + x / 8] & (0x80 >> (x % 8))) != 0)) return false;
  return true;
}

TEST_F(EditingSession, CtrlYPutsBackWhatTheLastUndoTookWhileNothingElseChangedTheGlyph) {
  const SessionStep Stroke[] = {Square(0, 1, 1), Square(0, 1, 0)};
  const SessionStep Undo = Key(KeyCtrlZ), Redo = Key(KeyCtrlY);
  const std::vector<SquareOf> None, Painted = {{0, 0, 1}}, Other = {{0, 1, 1}};
  const struct {
    const char* What;
    bool WideOnly;
    std::vector<SessionStep> Before;  // then Ctrl-Y, and Save
    // BeforeSet is checked at the read before Ctrl-Y, so that a case whose Undo or edits went
    // wrong fails there and is not blamed on the redo.
    std::vector<SquareOf> BeforeSet, AfterSet;  // glyph 0's squares set beyond the font's
    bool UndoShown, SaveShown;        // after Ctrl-Y
    // Ctrl-Y put a glyph back, which the table cell shows at once (a stroke's
    // squares reach it only when the highlight moves).
    bool Redone;
  } cases[] = {
      {"a stroke undone", false, {Stroke[0], Stroke[1], Undo}, None, Painted, true, true, true},
      {"a stroke undone, and Ctrl-Z again with nothing to undo", false, {Stroke[0], Stroke[1], Undo, Undo}, None,
       Painted, true, true, true},
      {"a redo undone", false, {Stroke[0], Stroke[1], Undo, Redo, Undo}, None, Painted, true, true, true},
      {"a redo done already", false, {Stroke[0], Stroke[1], Undo, Redo}, Painted, Painted, true, true, false},
      {"nothing undone", false, {Stroke[0], Stroke[1]}, Painted, Painted, true, true, false},
      {"at start", false, {}, None, None, false, false, false},
      {"another glyph selected and back", false, {Stroke[0], Stroke[1], Undo, Key(KeyRight), Key(KeyLeft)}, None,
       None, false, true, false},
      {"the glyph changed since", false, {Stroke[0], Stroke[1], Undo, Square(1, 1, 1), Square(1, 1, 0)}, Other, Other,
       true, true, false},
      {"the glyph shifted since", false, {Stroke[0], Stroke[1], Undo, Key(KeyAltDown), Key(KeyAltUp)}, None, None, true,
       true, false},
      {"the page turned and back", true, {Stroke[0], Stroke[1], Undo, Key(KeyPgDn), Key(KeyPgUp)}, None, None, false,
       true, false},
  };
  for (const Program* p : BothPrograms)
    for (const auto& c : cases) {
      if (c.WideOnly && p != &Wide) continue;
      SCOPED_TRACE(std::string(p->Name) + ": " + c.What);
      Bytes font = p->Font();
      std::vector<SessionStep> steps = c.Before;
      steps.push_back(At(0, 0));
      // The read that still has the glyph as the case's steps left it. The read of after, two
      // steps on, has the result of Ctrl-Y.
      const size_t before = steps.size() - 1;
      steps.push_back(Redo);
      steps.push_back(At(0, 0));
      const size_t after = steps.size() - 1;
      Click(steps, SaveAt);
      steps.push_back(At(0, 0));
      Outcome out = Run(*p, font, steps);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), steps.size());
      // The shift cases end with the glyph's first bits back in place, and Ctrl-Y must do nothing
      // even so: an edit drops the redo whether or not the glyph looks changed.
      const Bytes beforeFont = WithSquaresSet(*p, font, c.BeforeSet), afterFont = WithSquaresSet(*p, font, c.AfterSet);
      const Read& b = out.Reads[before];
      EXPECT_TRUE(std::equal(b.Glyph(0, *p), b.Glyph(1, *p), beforeFont.begin() + p->GlyphsFrom)) << "before Ctrl-Y";
      const Read& r = out.Reads[after];
      EXPECT_TRUE(std::equal(r.Glyph(0, *p), r.Glyph(1, *p), afterFont.begin() + p->GlyphsFrom)) << "after Ctrl-Y";
      EXPECT_TRUE(r.GridShows(0, *p));
      if (c.Redone) {
        EXPECT_TRUE(FirstCellShowsGlyph(r, *p)) << "the table cell drawn anew";
      }
      EXPECT_EQ(r.Text(12, 49, 9), c.UndoShown ? " U n d o " : "         ");
      EXPECT_EQ(r.SaveShown, c.SaveShown ? 1 : 0);
      // Without a change shown there is nothing to save and the file stays. A glyph undone and not
      // redone still counts as a change, though what is written then equals the font.
      EXPECT_EQ(out.File, c.SaveShown ? afterFont : font) << "what Save wrote";
    }
}

// --- a long file name -----------------------------------------------------------

TEST_F(EditingSession, ALongFileNameLosesItsStartAndStaysOnItsRow) {
  for (const Program* p : BothPrograms)
    for (size_t length : {66u, 67u, 120u}) {
      SCOPED_TRACE(std::string(p->Name) + ", " + std::to_string(length) + " characters");
      // dir/ then a folder padded to make the length, then /font.fnt.
      const std::string tail = "/font.fnt";
      // The folder's name needs room for at least three characters, since 120 is written with
      // three digits. Where the scratch folder's own path leaves less, the length cannot be made.
      if (dir.Path.size() + 1 + tail.size() + 3 > length) GTEST_SKIP() << "the scratch folder's name is too long";
      size_t room = length - dir.Path.size() - 1 - tail.size();
      // The name starts with the length and is filled up with the letter d, so each length has a
      // folder of its own. The second editor finds the folder there already, and the font is
      // written over.
      std::string folder = dir / (std::to_string(length) + std::string(room - std::to_string(length).size(), 'd'));
      mkdir(folder.c_str(), 0755);
      std::string path = folder + tail;
      ASSERT_EQ(path.size(), length);
      Outcome out = Run(*p, p->Font(), {At(0, 0)}, path);
      EXPECT_EQ(out.Status, 0);
      ASSERT_EQ(out.Reads.size(), 1u);
      const Read& first = out.Reads[0];
      // The line ends in the row's last column at the most.
      std::string line = "FILENAME = [" + (length <= 66 ? path : "..." + path.substr(length - 63)) + "]";
      EXPECT_EQ(first.Text(1, 1, static_cast<int>(line.size())), line);
      EXPECT_EQ(first.Text(2, 0, static_cast<int>(p->Header.size())), p->Header) << "nothing wrapped into row 2";
    }
}

}  // namespace

// --- a failed save's reason stays until a press or a change ------------------

namespace {

// Keys that change nothing leave the reason where the user can read it; a
// change, or a press, takes it away. A page turn (wideglyf's two pages; keys
// slimglyf has no pages for) loads other glyphs and changes none. The font's
// folder is taken away before the save, so that the save fails.
TEST_F(EditingSession, AFailedSavesReasonStaysThroughKeysThatChangeNothing) {
  const std::string reason = "font gone from disk: Save again to write it anew";
  struct Ending {
    const char* What;
    std::vector<SessionStep> Steps;
    // Tells whether the last step takes the reason away. The steps before it change nothing and
    // must leave it.
    bool Clears;     // by the last step; the reason stays through those before
    // Counts loads and not the distance: PgDn and then PgUp load a page twice. This shows that the
    // page really turned while the reason stayed.
    uint32_t Turns;  // the pages wideglyf loads on the way
  };
  // The code 2161 is glyph 64, the first of page 1. slimglyf takes the first three digits, 216,
  // which it has, so there too no other message comes in the reason's place.
  const Ending endings[] = {
      {"a selection moved", {Key(KeyRight)}, false, 0},
      {"guides switched on", {Key('G')}, false, 0},
      {"a code digit typed", {Key('1')}, false, 0},
      {"the glyph inverted", {Key(KeyAltI)}, true, 0},
      {"a press nowhere", {On(Nowhere, 1)}, true, 0},
      {"PgDn", {Key(KeyPgDn)}, false, 1},
      {"PgUp", {Key(KeyPgDn), Key(KeyPgUp)}, false, 2},
      {"End", {Key(KeyEnd)}, false, 1},
      {"Home", {Key(KeyPgDn), Key(KeyHome)}, false, 2},
      {"Ctrl-End", {Key(KeyCtrlEnd)}, false, 1},
      {"Ctrl-Home", {Key(KeyCtrlEnd), Key(KeyCtrlHome)}, false, 2},
      {"a code typed on the next page", {Key('2'), Key('1'), Key('6'), Key('1'), Key(KeyEnter)}, false, 1},
      {"a glyph of the next page inverted", {Key(KeyPgDn), Key(KeyAltI)}, true, 1},
  };
  for (const Program* p : BothPrograms)
    for (const Ending& e : endings) {
      SCOPED_TRACE(std::string(p->Name) + ": " + e.What);
      std::string folder = dir / ("gone" + std::to_string(runs++));
      mkdir(folder.c_str(), 0755);
      WriteBytes(folder + "/font.fnt", p->Font());
      // The session is set up here and not through Run, because the folder has to be moved away in
      // the middle of it.
      Session session;
      session.Steps = {At(320, 240)};
      PaintOnce(session.Steps);
      // Taken from the session's own list, which includes the idle step in front, so it is the
      // number of the read itself and needs no correction by one.
      size_t save = session.Steps.size();
      session.Steps.push_back(Key(KeyCtrlS));
      session.Steps.push_back(Key(KeyRight));
      session.Steps.insert(session.Steps.end(), e.Steps.begin(), e.Steps.end());
      session.Steps.push_back(On(Nowhere, 0));
      std::vector<std::string> rows;
      uint32_t loadsAtSave = 0;
      session.OnRead = [&](size_t read) {
        // The hook runs before the step acts, so the folder is gone when Ctrl-S tries to save,
        // while the program opened the font normally.
        if (read == save) rename(folder.c_str(), (folder + "-away").c_str());
        if (read == save) loadsAtSave = PageLoads;
        // The first row kept is from the read after Ctrl-S, the second from the read after Right.
        // What step i of the case left on the row is therefore at 2 + i.
        if (read > save) rows.push_back(ScreenText(StatusRow, 0, StatusColumns));
      };
      std::string font = folder + "/font.fnt";
      RunSession(session, p->Entry, {font});
      ASSERT_GE(rows.size(), 2 + e.Steps.size());
      // PageLoads goes on counting from one session to the next in this process, so only the
      // difference since the save tells anything. slimglyf loads no pages, whatever keys it gets.
      EXPECT_EQ(PageLoads - loadsAtSave, p == &Wide ? e.Turns : 0u) << "pages loaded";
      EXPECT_EQ(rows[0], StatusRowOf(reason)) << "after the save";
      EXPECT_EQ(rows[1], StatusRowOf(reason)) << "after a key that changes nothing";
      for (size_t i = 0; i < e.Steps.size(); i++) {
        // True at the last step of a case that clears. This also checks that the reason was still
        // there one step earlier, so it was that step that took it away.
        bool cleared = e.Clears && i + 1 == e.Steps.size();
        EXPECT_EQ(rows[2 + i], StatusRowOf(cleared ? "" : reason)) << "after step " << i;
      }
    }
}

}  // namespace
