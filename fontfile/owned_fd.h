// A file descriptor with one owner, closed when its owner goes, so that no
// early way out of a save leaves one open. Where a close's failure says
// something (a write that reached no disk), the owner closes it itself and
// hears why.
#pragma once

#include <utility>

#include "fontfile/file_result.h"

struct OwnedFd {
  OwnedFd() = default;
  explicit OwnedFd(int fd) : Fd(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : Fd(other.Release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      Close();
      Fd = other.Release();
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Close(); }

  // The descriptor, for the calls made on it; -1 when none is open.
  int Get() const { return Fd; }
  bool IsOpen() const { return Fd >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(Fd, -1); }
  // Closes it now; done when nothing was open. A failed close still closes.
  FileResult Close();

 private:
  int Fd = -1;
};
