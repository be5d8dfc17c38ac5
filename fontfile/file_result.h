// How a call on the font's files went: done, or the reason it was not, as
// the system's errno and the words that say it. Every call of fontfile that
// can fail gives one and prints nothing; its callers say the reason where
// they say things (the editors on their status row and standard error,
// glyftool on standard error).
#pragma once

#include <string>

struct FileResult {
  // The errno behind the failure; 0 when done, or for a reason of fontfile's own.
  int Error = 0;
  // Why it was not done, for the user; empty when done.
  std::string Reason;

  // True when done.
  explicit operator bool() const { return Reason.empty(); }
};

// Failed for the system's reason error, in the system's words (strerror).
FileResult SystemFailure(int error);
// Done when the system call succeeded, else failed for the reason errno now gives.
FileResult SystemResult(bool succeeded);
// Failed for a reason of its own words (error: the errno behind it, or 0).
FileResult Failure(std::string reason, int error = 0);
