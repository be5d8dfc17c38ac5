// What glyftool tells its user: the exit statuses, the problem lines that
// name a file (and a line of a text file), and the account that ends every
// command with what it did and what it could not keep.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum ExitStatus : int {
  ExitDone = 0,
  ExitUsage = 1,
  ExitBadInput = 2,
  ExitLoss = 3,
  ExitNotWritten = 4,
};

// What a command did to the glyphs. Losses are glyphs that found no place in
// what was written, pixels clipped by a smaller cell and pad bits that were
// set in the input; --strict turns any of them into ExitLoss.
struct Account {
  int32_t Written = 0;
  int32_t NoPlace = 0;
  int32_t NoSource = 0;
  int64_t PixelsClipped = 0;
  int32_t BlankFillers = 0;
  int32_t Aliased = 0;
  int32_t PadBitsCleared = 0;
  // Glyphs a fixed cell moved against their origin or gave another advance
  // (a proportional font's glyphs put in cells): a loss, though every pixel
  // may be there.
  int32_t Respaced = 0;
  // Glyphs the user's --codes left out: said in a note, no loss.
  int32_t LeftOut = 0;
  // Said before the account line: every alias taken, every code taken as its
  // own code point, every block dropped.
  std::vector<std::string> Notes;
};

bool HasLoss(const Account& account);

// "1 glyph", "2 glyphs": count and noun, the noun given in the singular and
// made plural with an s (or with plural, when given).
std::string Counted(int64_t count, const std::string& noun, const std::string& plural = "");

// A code as the lines name it: "0x1234".
std::string HexCode(int64_t code);

// "OUT: 256 glyphs written, 0 had no place, ..." on standard output (or the
// stream given, when standard output carries the result), after the notes.
void PrintAccount(const std::string& written, const Account& account, std::FILE* stream = stdout);

// "glyftool: FILE:LINE: text" (no LINE when line is 0) on standard error.
void SayProblem(const std::string& file, int32_t line, const std::string& text);

// The status a finished command ends with: ExitLoss for a loss under --strict.
int FinishedStatus(const Account& account, bool strict);

// The status the program ends with once standard output is flushed:
// ExitNotWritten, after saying why, when anything written there was lost (a
// full disk, a closed pipe), whatever the command ended with.
int FinishStandardOutput(int status);
