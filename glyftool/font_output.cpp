// The tool's writes go through the editors' save, so that a file it writes is
// never half-written, and one it replaces keeps what made it the user's.
#include "font_output.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "font_file.h"
#include "font_save.h"
#include "tool_report.h"

// Checks whether an output may be written and then hands its bytes to the editors' save. Files are
// compared by device and inode, so a link or another spelling of a path counts as the same file,
// and an output that does not exist yet matches no input.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool MayCreateBeside(const std::string& output) {
  std::string folder = FolderPrefix(output);
  if (folder.empty()) folder = ".";
  if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
  SayProblem(output, 0, std::string("not written: ") + std::strerror(errno));
  return false;
}

bool MayWriteOver(const std::string& output, const std::vector<std::string>& inputs, bool inPlace) {
  for (const std::string& input : inputs) {
    if (inPlace || !SameFile(output, input)) continue;
    SayProblem(output, 0, "is an input of this command: not written over (--in-place keeps a backup and does)");
    return false;
  }
  return true;
}

bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackup) {
  // The size goes to the save as an int32_t, and 0x7FFFFFFF is the largest it holds.
  if (bytes.size() > 0x7FFFFFFF) {
    SayProblem(path, 0, "not written: more than 2 GiB");
    return false;
  }
  // The save takes its target from this global, so it is set before the call.
  FileName = path;
  ForgetFontOnDisk();
  // A 1 tells the save that the backup is already made, which keeps it from making one.
  int16_t backupDone = keepBackup ? 0 : 1;
  bool saved = SaveFontFile([&bytes](int fd) { return WriteFully(fd, bytes.data(), bytes.size()); },
                            static_cast<int32_t>(bytes.size()), backupDone);
  if (!saved) SayProblem(path, 0, "not written: " + SaveProblem);
  return saved;
}
