// The CodeTable built from the block table, page turns, and the code of a
// glyph of the page.
#include "code_table.h"

#include <new>

#include "button_bar.h"
#include "device.h"
#include "glyph_views.h"
#include "paged_font_store.h"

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
// written back stays shown, with its edits and its Undo.
int16_t TurnToPage(int16_t page) {
  MouseHide();
  if (!LoadPage(page)) {
    MouseShow();
    return 0;
  }
  PageIndex = page;
  ButtonTable[UndoRow].Visible = 0;
  DrawCharTable(0, GlyphsPerPage - 1);
  MouseShow();
  return 1;
}

}  // namespace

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
