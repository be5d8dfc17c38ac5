// Character codes and paging of the full-width editor: the CodeTable that
// gives the code of every glyph by its index in the file, the page turns, and
// the code shown for a glyph of the page.
#pragma once

#include <cstdint>
#include <vector>

// Codes that all blocks cover together.
extern uint16_t TotalCodes;
// TotalCodes / 64: the highest page that can be reached.
extern int16_t LastPage;
// Entry k is the code of the glyph with file index k; empty when it could not
// be allocated.
extern std::vector<uint16_t> CodeTable;

// Sums the codes of the blocks before the first entry with Start 0, and sets
// LastPage.
uint16_t CountCodes();
void BuildCodeTable();

// Page turns: 1 when the page turned, 0 at the end of the range or when the
// dirty page could not be written back.
int16_t NextPage();
int16_t PreviousPage();

// The code of glyph index i of the current page, 0 past the last code.
uint16_t CharCodeAt(int16_t index);

// Glyphs of page p that have a code, from its first, and of the current page.
int16_t CodedGlyphsOn(int16_t page);
int16_t CodedGlyphsOnPage();
// The code line: the code of the selected glyph, or the code being typed,
// and the page as PAGE p/N.
void PrintPagedCodeLine(uint16_t code);
// Home, End, Ctrl-Home, Ctrl-End.
extern const struct PageKeys WidePageKeys;
// To the page and cell of a code typed; 0 when no glyph has it.
int16_t GoToPagedCode(uint16_t code);

void ReleaseCodeTable();
