// The CodeTable built from the block table, page turns, and the code of a
// glyph of the page.
#include "wideglyf/code_table.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/button_bar.h"
#include "core/device.h"
#include "core/editing.h"
#include "core/editor_view.h"
#include "core/event_loop.h"
#include "core/glyph_views.h"
#include "core/typed_code.h"
#include "wideglyf/paged_font_store.h"

uint16_t TotalCodes = 0;
int16_t LastPage = 0;
std::vector<uint16_t> CodeTable;

uint16_t CountCodes() {
  uint16_t sum = 0;
  // The all-zero entry after the stored blocks ends every walk.
  for (const CodeBlock* block = LoadedFont->BlockTable.data(); block->Start != 0; block++)
    sum = static_cast<uint16_t>(sum + (block->End - block->Start + 1));
  LastPage = static_cast<int16_t>(static_cast<int16_t>(sum) / GlyphsPerPage);
  return sum;
}

void BuildCodeTable() {
  TotalCodes = CountCodes();
  try {
    CodeTable.assign(TotalCodes, 0);
  } catch (const std::bad_alloc&) {
    CodeTable.clear();
    return;
  }
  // The store has refused tables with End below Start or too many codes, so
  // every block ends and the table has room for all of them.
  const CodeBlock* blocks = LoadedFont->BlockTable.data();
  int16_t b = 0;
  uint16_t k = 0;
  uint16_t s = 0;
  while (blocks[b].Start != 0) {
    uint16_t code = static_cast<uint16_t>(blocks[b].Start + s);
    CodeTable[k++] = code;
    if (code == blocks[b].End) {
      b++;
      s = 0;
    } else {
      s++;
    }
  }
}

namespace {

// The page is set only once it has loaded: a dirty page that could not be
// written back stays shown, with its edits and its Undo. On a last page that
// ends before the selected cell, the selection moves back to the last code.
int16_t TurnToPage(int16_t page) {
  MouseHide();
  if (!LoadPage(page)) {
    MouseShow();
    return 0;
  }
  PageIndex = page;
  ForgetUndo();
  int16_t coded = CodedGlyphsOn(page);
  if (coded > 0 && SelectedIndex >= coded) SelectedIndex = static_cast<int16_t>(coded - 1);
  DrawCharTable(0, GlyphsPerPage - 1);
  MouseShow();
  return 1;
}

// To page p, where it is not shown yet; false when it would not load.
bool GoToPage(int16_t page) { return page == PageIndex || TurnToPage(page) == 1; }

// To the page and cell of the glyph with file index k.
int16_t GoToGlyph(int32_t k) {
  if (GoToPage(static_cast<int16_t>(k / GlyphsPerPage))) SelectedIndex = static_cast<int16_t>(k % GlyphsPerPage);
  return 1;
}

int16_t GoFirstPage() {
  GoToPage(0);
  return 1;
}

int16_t GoLastPage() {
  GoToPage(LastPage);
  return 1;
}
int16_t GoFirstGlyph() { return GoToGlyph(0); }
int16_t GoLastGlyph() { return TotalCodes == 0 ? 1 : GoToGlyph(TotalCodes - 1); }

}  // namespace

const PageKeys WidePageKeys = {PreviousPage, NextPage, GoFirstPage, GoLastPage, GoFirstGlyph, GoLastGlyph};

int16_t GoToPagedCode(uint16_t code) {
  for (size_t k = 0; k < CodeTable.size() && k < TotalCodes; k++)
    if (CodeTable[k] == code) return GoToGlyph(static_cast<int32_t>(k));
  return 0;
}

int16_t CodedGlyphsOn(int16_t page) {
  int32_t coded = static_cast<int32_t>(TotalCodes) - static_cast<int32_t>(page) * GlyphsPerPage;
  return static_cast<int16_t>(std::clamp<int32_t>(coded, 0, GlyphsPerPage));
}

int16_t CodedGlyphsOnPage() { return CodedGlyphsOn(PageIndex); }

void PrintPagedCodeLine(uint16_t code) {
  int pages = LastPage + 1, page = PageIndex + 1;
  std::string typed = TypedCodeLine();
  if (typed.empty())
    PrintText("  CHAR CODE = %-6X  PAGE %d/%d   \r", code, page, pages);
  else
    PrintText("%s  PAGE %d/%d   \r", typed.c_str(), page, pages);
}

int16_t NextPage() {
  if (PageIndex >= LastPage) return 0;
  return TurnToPage(static_cast<int16_t>(PageIndex + 1));
}

int16_t PreviousPage() {
  if (PageIndex <= 0) return 0;
  return TurnToPage(static_cast<int16_t>(PageIndex - 1));
}

uint16_t CharCodeAt(int16_t index) {
  uint16_t k = static_cast<uint16_t>(PageIndex * GlyphsPerPage + index);
  // The table may be missing when memory was short; its codes are then unknown.
  if (k < TotalCodes && k < CodeTable.size()) return CodeTable[k];
  return 0;
}

void ReleaseCodeTable() {
  CodeTable.clear();
  CodeTable.shrink_to_fit();
  TotalCodes = 0;
  LastPage = 0;
}
