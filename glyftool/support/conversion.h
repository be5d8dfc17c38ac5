// Turning a GlyphSet read from one file into the set another format needs:
// the glyph for each of the target's codes found through the codes or the
// Unicode code points that the two have in common, put in the target's cell,
// and every glyph, pixel and code that could not be kept counted in an
// Account.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "glyftool/encodings/encodings.h"
#include "glyftool/model/glyph_set.h"
#include "glyftool/support/tool_report.h"

// How codes meet Unicode in one command: through the encoding given, or,
// without one, through the source's own X charset where a preset reads it
// (ISO8859-2, KOI8-R, JISX0208.1983-0, Big5.ETen-0), else each code taken as
// its own code point. Either reading without an encoding is said once in the
// account's notes.
struct CodeNaming {
  const Encoding* Chosen = nullptr;
  bool IdentityNoted = false;
  // The source's charset, read by ReadOwnCharset: its preset's table, what
  // its codes add to be the preset's (XCharset's Offset), and its name.
  const Encoding* OwnCharset = nullptr;
  int32_t OwnOffset = 0;
  std::string OwnCharsetName;
  bool OwnCharsetNoted = false;
};

// Without an encoding given, lets naming read the codes of a source in an X
// charset a preset reads through that preset, loaded into storage, which
// must live as long as naming: the code points of its codes are then those
// of its characters, and a code the charset lacks has none. Nothing is done
// with an encoding given, for a Unicode font, a charset no preset reads, or
// when naming already reads another source's charset.
void ReadOwnCharset(const GlyphSet& set, CodeNaming& naming, Encoding& storage);

// The code point of a font code, or -1.
int32_t CodePointOf(CodeNaming& naming, int32_t code, Account& account);
// The font code of a code point, or -1.
int32_t CodeOfCodePoint(CodeNaming& naming, uint32_t codePoint, Account& account);

// Everything a conversion needs of its source, looked up once.
struct SourceGlyphs {
  const GlyphSet* Set = nullptr;
  GlyphLookup Lookup;
  // Glyphs are found by code point, not by code: the source names its
  // glyphs only by Unicode, or an encoding was given and the source says
  // which code points its glyphs draw (a PSF Unicode table: its positions
  // are no code of the encoding).
  bool ByUnicode = false;
  // Source glyphs that went into the output, by index.
  std::vector<bool> Used;
  // Source glyphs that --codes left out, by index: not the output's, and no loss.
  std::vector<bool> SetAside;
};
SourceGlyphs PrepareSource(const GlyphSet& set, const CodeNaming& naming);

// An X font's codes in a national character set (JIS X 0208, GB 2312,
// KS C 5601 row/cell codes) are no codes of the encoding the user names:
// when one is named, each glyph learns its code point from its registry, so
// that it finds its code in that encoding, and a note says so. Nothing is
// done for other registries.
void NameByRegistry(GlyphSet& set, const CodeNaming& naming, Account& account);
// The same through the charset's table, already loaded.
void NameThroughCharset(GlyphSet& set, const XCharset& charset, const Encoding& registry, const CodeNaming& naming,
                        Account& account);
// Why the source's codes cannot meet the encoding named: they are codes of an
// X charset other than Unicode that no preset reads (CNS11643.1992-1), so
// they are neither the encoding's codes nor code points. Empty when they can:
// no encoding, a charset a preset reads, Unicode, or no charset named (the
// codes are then taken as the encoding's).
std::string UnreadableCharset(const GlyphSet& set, const CodeNaming& naming);

// The source glyph for a font code: by code when the source has codes, else
// by the code's code point, else by its other reading where the encoding has
// one (noted as an alias). Null when none.
const Glyph* FindSourceGlyph(SourceGlyphs& source, CodeNaming& naming, int32_t code, Account& account);

// The glyph in a cell of width x height, its top-left corner where the
// source's is; lit pixels outside the cell are counted as clipped.
Glyph FitGlyph(const Glyph& glyph, int32_t code, int16_t width, int16_t height, Account& account);
// The same into the bytes of a blank cell of width x height, as an own-format file holds it.
void FitBits(const Glyph& glyph, int16_t width, int16_t height, uint8_t* cell, Account& account);

// The line that says which editor limit a font would break and by how much;
// empty when the editor of its code type opens it.
// hint says how to keep fewer codes: SplitHint where --pair could help.
extern const char* const SplitHint;
extern const char* const FewerCodesHint;
std::string LimitProblem(const FontHeader& header, const std::vector<CodeBlock>& blocks,
                         const char* hint = SplitHint);
// "40000 codes, 7233 more than the 32767 wideglyf takes (hint)"
std::string TooManyCodes(int64_t codes, const char* hint);

// An own-format font to build: its header (sizes and code type included),
// block table and trailing bytes, and the codes that should get glyphs
// (empty: every code of the font).
struct OwnFontPlan {
  FontHeader Header{};
  std::vector<CodeBlock> Blocks;
  std::vector<uint8_t> Trailing;
  std::vector<int32_t> WantedCodes;
};

// The file's bytes, the glyphs of the plan filled from the source (written
// straight into the file, not gathered in a set first: a 2-byte-code font
// has up to 32767 of them); source glyphs nothing took are counted once the
// caller calls CountUnplaced. A cell left blank is a code with no source,
// unless it is no code the plan wants or no character of the encoding given:
// nothing could fill it, and it is a blank filler.
std::vector<uint8_t> BuildOwnFont(SourceGlyphs& source, CodeNaming& naming, const OwnFontPlan& plan,
                                  Account& account);

// The codes a 2-byte-code font made from the source would hold: the
// source's own codes from lowest on (0x100 for the wide font of a pair,
// whose half-width font takes the codes below), or the 2-byte codes of the
// encoding whose code points the source draws.
std::vector<int32_t> TwoByteCodesOf(SourceGlyphs& source, CodeNaming& naming, int32_t lowest, Account& account);

// How an output names a glyph, for --codes.
enum class OutputNames {
  FontCodes,    // the output's font codes (the editors' fonts, PSF, raw cells)
  CodePoints,   // Unicode code points (.hex)
  SourceNames,  // the source's own: its codes, else its code points (BDF)
};
// Sets aside every source glyph whose name in the output is not among codes
// (an empty list sets none aside). They are counted as left out, not as lost.
void SetAsideUnchosen(SourceGlyphs& source, CodeNaming& naming, const std::vector<int32_t>& codes, OutputNames names,
                      Account& account);

// Source glyphs that went nowhere: counted as having no place and the first
// few named in a note. A blank glyph that went nowhere is no loss: it is
// neither counted nor named.
void CountUnplaced(const SourceGlyphs& source, Account& account);

// "N what: A B C ..." with the first few names of a list, for a note, what
// being one when N is 1 and many otherwise; N is count where the list holds
// only the first few names of more.
std::string ListNote(const std::string& one, const std::string& many, const std::vector<std::string>& names,
                     size_t count = 0);

// The characters of a UTF-8 text file (--text), in the order they first
// appear, each once; line ends, tabs, other control characters and a byte
// order mark are never printed as glyphs and are skipped. False after saying
// where it is not UTF-8 or that it holds no character.
bool ReadTextCharacters(const std::string& path, std::vector<uint32_t>& characters);

// The codes that the characters of a --text file choose, in the output's
// names (code points, or font codes through the encoding), sorted; the
// characters with no code are counted as having no source and named in a
// note. False when the file cannot be read.
bool CodesOfText(const std::string& path, CodeNaming& naming, OutputNames names, std::vector<int32_t>& codes,
                 Account& account);

// The source with every glyph named by one code point (for .hex), glyphs
// without one counted as having no place.
GlyphSet NamedByUnicode(SourceGlyphs& source, CodeNaming& naming, Account& account);

// The source as a BDF written from it names its glyphs, every glyph with its
// own metrics: with an encoding, at its codes in that encoding, under the X
// charset that names them (ISO10646 for ucs2); without one, at the source's
// own codes under its own charset, or at its code points where it names its
// glyphs only by Unicode or holds positions with a Unicode table (a console
// font). A glyph that draws several code points is written at each of their
// codes; one without any is counted here as having no place, as
// CountUnplaced counts. spent, when given, is the source's own set, no longer
// needed once named: its glyphs are moved into the result rather than
// copied, named where they stand where each has one name (a BDF of tens of
// thousands of glyphs).
GlyphSet NamedForBdf(SourceGlyphs& source, CodeNaming& naming, Account& account, GlyphSet* spent = nullptr);

// The source with every glyph at a position from first on (PSF, raw cells):
// its code where the source has codes, else its code point's code in the
// encoding; all in one cell. A glyph whose position lies below first has no
// place.
GlyphSet NamedByPosition(SourceGlyphs& source, CodeNaming& naming, int16_t width, int16_t height, int32_t first,
                         Account& account);

// The slots a console font takes for positions 0..last: the 256 or 512 a
// console loads when they fit, else one a position.
int32_t ConsoleSlots(int32_t last);

// A source that names its glyphs only by Unicode as a console font (PSF with
// a Unicode table), whose positions are no codes of anything: each bitmap
// once, in one cell, its table entry naming every code point it draws (two
// glyphs of the same bits share one slot), in ConsoleSlots of them. A glyph
// of a code point below 256 keeps it as its position (a printable one before
// a control code), so that a Latin-1 font reads as one in any font viewer;
// the others fill the free positions in the order of their first code points.
// The code points chosen (--codes, --text; empty: all) that no glyph draws
// are counted as having no source.
GlyphSet PackedForConsole(SourceGlyphs& source, int16_t width, int16_t height, const std::vector<int32_t>& chosen,
                          Account& account);

// Blank glyphs at every free position of a set from first up to count - 1:
// the padding of a PSF or raw file, made here so that the account counts it,
// as blank fillers. The codes chosen (--codes, --text; empty: all) from first
// on that the set lacks are counted as having no source instead, unless they
// are no character of the encoding given.
void FillGaps(GlyphSet& set, int32_t first, int32_t count, const std::vector<int32_t>& chosen,
              const CodeNaming& naming, Account& account);

