// The account line and the problem lines.
#include "tool_report.h"

#include <cinttypes>
#include <cstdio>

// NoSource, BlankFillers, Aliased and LeftOut are reported but are no loss, so a command that
// wants --strict to cover them must test them itself, as RunSubset does for missing glyphs.
bool HasLoss(const Account& account) {
  return account.NoPlace > 0 || account.PixelsClipped > 0 || account.PadBitsCleared > 0;
}

void PrintAccount(const std::string& written, const Account& account, std::FILE* stream) {
  // Notes go through %s, so a percent sign in a file name is printed as it stands.
  for (const std::string& note : account.Notes) std::fprintf(stream, "%s\n", note.c_str());
  if (account.LeftOut > 0) std::fprintf(stream, "%d glyphs of the source left out by --codes\n", account.LeftOut);
  std::fprintf(stream, "%s: %d glyphs written, %d had no place, %d had no source, %" PRId64
              " pixels clipped, %d blank fillers added, %d codes mapped through an alias, %d glyphs with set pad "
              "bits cleared\n",
              written.c_str(), account.Written, account.NoPlace, account.NoSource, account.PixelsClipped,
              account.BlankFillers, account.Aliased, account.PadBitsCleared);
  // Pushes the account out at once, even when the stream is a buffered pipe or file.
  std::fflush(stream);
}

void SayProblem(const std::string& file, int32_t line, const std::string& text) {
  if (line > 0)
    std::fprintf(stderr, "glyftool: %s:%d: %s\n", file.c_str(), line, text.c_str());
  else
    std::fprintf(stderr, "glyftool: %s: %s\n", file.c_str(), text.c_str());
}

// A loss without --strict still ends in ExitDone; the account line is then its only sign.
int FinishedStatus(const Account& account, bool strict) {
  return strict && HasLoss(account) ? ExitLoss : ExitDone;
}
