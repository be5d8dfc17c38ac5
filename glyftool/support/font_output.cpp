// The tool's writes go through the editors' save, so that a file it writes is
// never half-written, and one it replaces keeps what made it the user's.
// Standard output and devices take the bytes as they come.
#include "glyftool/support/font_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fontfile/file_io.h"
#include "fontfile/font_file.h"
#include "fontfile/font_save.h"
#include "glyftool/support/tool_report.h"

namespace {

// What the name leads to; as an output, - is standard output, as an input
// standard input.
bool StatOf(const std::string& name, bool asOutput, struct stat& info) {
  if (IsStandardStream(name)) return fstat(asOutput ? STDOUT_FILENO : STDIN_FILENO, &info) == 0;
  return stat(name.c_str(), &info) == 0;
}

// An output that is not written as a new file renamed into place: standard
// output, or an existing file that is not a regular one.
bool WrittenAsItIs(const std::string& output) {
  if (IsStandardStream(output)) return true;
  struct stat info;
  return stat(output.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// Largest output written: the editors' save counts a file's bytes in 32 bits.
constexpr size_t MaxOutputBytes = 0x7FFFFFFF;

// Writes every piece that make hands over into fd; a failed write, or an
// output past MaxOutputBytes, stops it with the reason.
FileResult WritePieces(int fd, const std::function<bool(const TakePiece& take)>& make) {
  FileResult written;
  size_t total = 0;
  make([&](const uint8_t* bytes, size_t size) {
    total += size;
    written = total > MaxOutputBytes ? Failure("more than 2 GiB", EFBIG) : WriteFully(fd, bytes, size);
    return static_cast<bool>(written);
  });
  return written;
}

bool WriteAsItIs(const std::string& path, const std::function<bool(const TakePiece& take)>& make) {
  bool toStandardOutput = IsStandardStream(path);
  int fd = STDOUT_FILENO;
  if (!toStandardOutput) {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      SayProblem(path, 0, std::string("not written: ") + std::strerror(errno));
      return false;
    }
  }
  // Standard output under another name (/dev/stdout, /proc/self/fd/1) is
  // standard output still: what the command says after the bytes must not
  // join them there either.
  struct stat opened, standard;
  bool intoStandardOutput = toStandardOutput || (fstat(fd, &opened) == 0 && fstat(STDOUT_FILENO, &standard) == 0 &&
                                                 opened.st_dev == standard.st_dev && opened.st_ino == standard.st_ino);
  if (intoStandardOutput) std::fflush(stdout);
  FileResult written = WritePieces(fd, make);
  if (!toStandardOutput && close(fd) != 0 && written) written = SystemFailure(errno);
  if (!written) {
    SayProblem(toStandardOutput ? "standard output" : path, 0, "not written: " + written.Reason);
    return false;
  }
  if (intoStandardOutput) dup2(STDERR_FILENO, STDOUT_FILENO);
  return true;
}

}  // namespace

bool IsStandardStream(const std::string& name) { return name == "-"; }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (!StatOf(a, false, first) || !StatOf(b, false, second)) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool MayCreateBeside(const std::string& output) {
  if (WrittenAsItIs(output)) return true;
  std::string folder = FolderPrefix(output);
  if (folder.empty()) folder = ".";
  if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
  SayProblem(output, 0, std::string("not written: ") + std::strerror(errno));
  return false;
}

bool MayWriteOver(const std::string& output, const std::vector<std::string>& inputs, bool inPlace) {
  struct stat target;
  if (!StatOf(output, true, target) || !S_ISREG(target.st_mode)) return true;
  for (const std::string& input : inputs) {
    struct stat source;
    if (inPlace || !StatOf(input, false, source)) continue;
    if (source.st_dev != target.st_dev || source.st_ino != target.st_ino) continue;
    SayProblem(output, 0, "is an input of this command: not written over (--in-place keeps a backup and does)");
    return false;
  }
  return true;
}

bool MayWriteTo(const std::string& output, FontFormat format) {
  const FormatInfo* row = InfoOf(format);
  bool text = row != nullptr && row->Text;
  if (text || !IsStandardStream(output) || !isatty(STDOUT_FILENO)) return true;
  SayProblem("-", 0, std::string("not written: standard output is a terminal, and ") + FormatName(format) +
                         " is a binary format: redirect it to a file or a pipe");
  return false;
}

bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, bool keepBackup) {
  if (bytes.size() > MaxOutputBytes) {
    SayProblem(path, 0, "not written: more than 2 GiB");
    return false;
  }
  return WriteOutputPieces(
      path, [&bytes](const TakePiece& take) { return take(bytes.data(), bytes.size()); }, keepBackup);
}

bool WriteOutputPieces(const std::string& path, const std::function<bool(const TakePiece& take)>& make,
                       bool keepBackup) {
  if (WrittenAsItIs(path)) return WriteAsItIs(path, make);
  // A folder is no file to put the font in (a save would try to rename it).
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SayProblem(path, 0, std::string("not written: ") + std::strerror(EISDIR));
    return false;
  }
  // Each output is a font of its own, not one this run has read before.
  ForgetFontOnDisk();
  int16_t backupDone = keepBackup ? 0 : 1;
  // Its length is what the pieces come to.
  SaveResult save = SaveFontFile(path, [&make](int fd) { return WritePieces(fd, make); }, -1, backupDone);
  const std::string& problem = save.Problem.Reason;
  if (!save.Notice.empty()) SayProblem(path, 0, save.Notice);
  if (!problem.empty()) SayProblem(path, 0, save.Saved ? problem : "not written: " + problem);
  return save.Saved;
}
