// The account line and the problem lines.
#include "glyftool/support/tool_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Missing sources, blank fillers, aliased codes and glyphs left out do not count, so a run with
// just those still ends with ExitDone under --strict.
bool HasLoss(const Account& account) {
  return account.NoPlace > 0 || account.PixelsClipped > 0 || account.PadBitsCleared > 0 || account.Respaced > 0;
}

// Exactly 1 takes the singular, so 0 gives "0 glyphs"; an empty plural means the noun with an s.
std::string Counted(int64_t count, const std::string& noun, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? noun : plural.empty() ? noun + "s" : plural);
}

void PrintAccount(const std::string& written, const Account& account, std::FILE* stream) {
  for (const std::string& note : account.Notes) std::fprintf(stream, "%s\n", note.c_str());
  if (account.LeftOut > 0)
    std::fprintf(stream, "%s of the source left out by --codes or --text\n", Counted(account.LeftOut, "glyph").c_str());
  std::string line = written + ": " + Counted(account.Written, "glyph") + " written, " +
                     std::to_string(account.NoPlace) + " had no place, " + std::to_string(account.NoSource) +
                     " had no source, " + Counted(account.PixelsClipped, "pixel") + " clipped, " +
                     Counted(account.BlankFillers, "blank filler") + " added, " +
                     Counted(account.Aliased, "code") + " mapped through an alias, " +
                     Counted(account.PadBitsCleared, "glyph") + " with set pad bits cleared, " +
                     Counted(account.Respaced, "glyph") + " moved or respaced by the cell";
  std::fprintf(stream, "%s\n", line.c_str());
  std::fflush(stream);
}

void SayProblem(const std::string& file, int32_t line, const std::string& text) {
  if (line > 0)
    std::fprintf(stderr, "glyftool: %s:%d: %s\n", file.c_str(), line, text.c_str());
  else
    std::fprintf(stderr, "glyftool: %s: %s\n", file.c_str(), text.c_str());
}

int FinishedStatus(const Account& account, bool strict) {
  return strict && HasLoss(account) ? ExitLoss : ExitDone;
}

int FinishStandardOutput(int status) {
  // Cleared because the stream's error flag outlasts the write that set it: when an earlier write
  // failed and this flush succeeds, errno stays 0 and the message says "a write failed" instead of
  // giving a stale reason.
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  SayProblem("standard output", 0, std::string("not written: ") + (errno != 0 ? std::strerror(errno) : "a write failed"));
  return ExitNotWritten;
}

std::string HexCode(int64_t code) {
  // Holds "0x", up to 16 digits of a 64-bit value and the end mark, 19 characters in all; a
  // negative code prints as its two's complement, so -1 takes all 16 digits.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<long long>(code));
  return text;
}
