// Closing an owned descriptor.
#include "fontfile/owned_fd.h"

#include <unistd.h>

FileResult OwnedFd::Close() {
  if (Fd < 0) return FileResult();
  // Linux frees the descriptor even when close fails, so it is never closed twice.
  return SystemResult(close(Release()) == 0);
}
