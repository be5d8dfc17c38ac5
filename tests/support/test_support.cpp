// Scratch folders, files, fixtures and child processes for the tests.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fontfile/file_io.h"
#include "fontfile/font_folder.h"
#include "fontfile/font_format.h"
#include "fontfile/save_recovery.h"

namespace {

// Children go before their folder, since rmdir takes only an empty one. lstat looks at a symbolic
// link itself, so a link is unlinked and its target stays untouched. A path that does not exist is
// a quiet return.
void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // A test may have taken permissions off the folder, and an ordinary user could then neither
    // list nor remove its entries.
    chmod(path.c_str(), 0700);
    for (const std::string& name : ListDir(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Reads to end of file, which on a pipe comes only when every copy of its write end is closed, the
// caller's own included. A read error ends the loop too and keeps what had arrived.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so pattern has to be
  // a writable string and afterwards holds the real name.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/glyf-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  Path = pattern;
}

ScratchDir::~ScratchDir() { RemoveTree(Path); }

Bytes ReadBytes(const std::string& name) {
  // Opening at the end lets tellg report the size. A file that cannot be opened gives the same
  // empty result as an empty one; FileExists tells them apart.
  std::ifstream file(name, std::ios::binary | std::ios::ate);
  if (!file) return {};
  Bytes bytes(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

void WriteBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Because lstat does not follow links, a symbolic link whose target is gone still counts as
// existing.
bool FileExists(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0;
}

// Gives bare names in readdir's order, which is unspecified, so sort before comparing. A folder
// that cannot be opened looks like an empty one.
std::vector<std::string> ListDir(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

Bytes FilledGlyphs(int glyphs, int glyphBytes, const std::function<uint8_t(int, int)>& fill) {
  Bytes bytes;
  // A negative product cast to size_t would ask for a huge reservation and throw; with either
  // count at zero or below the result is just empty.
  bytes.reserve(static_cast<size_t>(glyphs > 0 && glyphBytes > 0 ? glyphs * glyphBytes : 0));
  for (int g = 0; g < glyphs; g++)
    for (int k = 0; k < glyphBytes; k++) bytes.push_back(fill(g, k));
  return bytes;
}

Bytes MakeHalfWidthFont(int xSize, int ySize, const std::function<uint8_t(int, int)>& fill,
                        const Bytes& extra, const std::string& name) {
  // The header comes first because the size of each glyph is computed from it.
  FontHeader header = MakeFontHeader("TESTID", name.c_str(), xSize, ySize, 0);
  Bytes glyphs = FilledGlyphs(256, ComputeGlyphGeometry(header).GlyphBytes, fill);
  glyphs.insert(glyphs.end(), extra.begin(), extra.end());
  return BuildFontFile(header, nullptr, glyphs);
}

TempFolderGuard::TempFolderGuard(const std::string& folder) {
  const char* saved = std::getenv("TMPDIR");
  // Had keeps an unset TMPDIR apart from one set to an empty string, so the destructor can restore
  // either. The value is copied before setenv, which may invalidate what getenv returned.
  Had = saved != nullptr;
  if (Had) Saved = saved;
  setenv("TMPDIR", folder.c_str(), 1);
}

TempFolderGuard::~TempFolderGuard() {
  if (Had)
    setenv("TMPDIR", Saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft one
// again without privileges.
FileSizeCap::FileSizeCap(long long bytes) {
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  Saved = static_cast<long long>(limit.rlim_cur);
  // By default this signal kills the process. Ignored, it lets the write fail with EFBIG, and the
  // setting passes through fork and exec to child programs.
  std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeCap::~FileSizeCap() {
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(Saved);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_DFL);
}

// The accepted length is 38411 bytes: 11 of header and 480 rows of 640 / 8 = 80 bytes. PBM stores
// black as 1, so each byte is inverted to make set bits white.
Bytes ScreenOfSnapshot(const std::string& pbm) {
  Bytes file = ReadBytes(pbm);
  const std::string header = "P4\n640 480\n";
  Bytes screen;
  if (file.size() != header.size() + 38400) return screen;
  for (size_t i = header.size(); i < file.size(); i++) screen.push_back(static_cast<uint8_t>(~file[i]));
  return screen;
}

// The leftmost pixel is a byte's top bit: (10, 2) is byte 2 * 80 + 1 = 161, mask 0x20. Nothing is
// range-checked, so rule out an empty screen first.
bool ScreenBit(const Bytes& screen, int x, int y) { return (screen[y * 80 + x / 8] & (0x80 >> (x % 8))) != 0; }

// execv does not search PATH, so argv[0] must be a path, such as ToolPath gives. A program that
// cannot be started shows up as status 127.
ProgramRun RunCommand(const std::vector<std::string>& argv, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must also drop its copy of in[1], or its own standard input would never reach end
    // of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit skips exit handlers and leaves unflushed the stdio buffers inherited from the parent.
    _exit(127);
  }
  // While the parent held these write ends, ReadAll would wait forever for the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!input.empty()) {
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
  }
  close(in[1]);
  // Standard error is small in every run the tests make, so reading the two
  // pipes one after the other cannot block the child.
  ProgramRun run;
  run.Out = ReadAll(out[0]);
  run.Err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported as a shell does: signal 9 gives 137.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

ProgramRun RunCommandAs(int uid, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  return RunInChildAs(uid, [&argv, &env]() {
    // putenv keeps the pointer it is given, which holds here because env outlives the exec. This
    // runs in the child, so the test's own environment does not change.
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    return 127;
  });
}

ProgramRun RunInChildAs(int uid, const std::function<int()>& body) {
  ScratchDir io;
  chmod(io.Path.c_str(), 0777);
  std::string out = io / "out", err = io / "err";
  // Text still buffered here would be copied by fork and printed a second time, into the captured
  // output.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    // The files are opened before the change of user, so the new user needs no rights to them;
    // open descriptors stay usable.
    int in = open("/dev/null", O_RDONLY);
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(126);
    // The user id goes last, because after giving it up the process could no longer change its
    // groups. Statuses 125 and 126 mean the setup failed, provided body does not return them
    // itself.
    if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                     setuid(static_cast<uid_t>(uid)) != 0))
      _exit(125);
    int status = body();
    // What the body printed through stdio reaches its files before the child goes.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun run;
  Bytes printed = ReadBytes(out), errors = ReadBytes(err);
  run.Out.assign(printed.begin(), printed.end());
  run.Err.assign(errors.begin(), errors.end());
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string ToolPath(const std::string& name) {
  ProgramRun run = RunCommand({"/bin/sh", "-c", "command -v " + name});
  return run.Status == 0 ? run.Out.substr(0, run.Out.find('\n')) : "";
}

std::map<int, std::vector<uint32_t>> PsfgettableTable(const std::string& plainPsf) {
  std::map<int, std::vector<uint32_t>> table;
  ProgramRun run = RunCommand({ToolPath("psfgettable"), plainPsf});
  EXPECT_EQ(run.Status, 0) << plainPsf << ": " << run.Err;
  std::istringstream lines(run.Out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    // Base 16 accepts the 0x prefix, so "0x041" becomes key 65. Indexing creates the entry, so a
    // position without single code points still appears, with an empty list.
    std::vector<uint32_t>& points = table[std::stoi(line.substr(0, tab), nullptr, 16)];
    std::istringstream entries(tab == std::string::npos ? "" : line.substr(tab + 1));
    std::string entry;
    bool inSequence = false;
    while (entries >> entry) {
      bool continues = entry.back() == ',';
      // For "U+0041 U+0065, U+0301" only 0x41 is kept: the comma opens a sequence, and U+0301,
      // though it has none, is skipped as the sequence's last part.
      if (!inSequence && !continues) points.push_back(std::stoul(entry.substr(2), nullptr, 16));
      inSequence = continues;
    }
  }
  return table;
}

void LeaveSaveMarker(const std::string& font, const std::string& newCopy, const std::string& oldCopy) {
  std::string folderPath = font.substr(0, font.rfind('/') + 1);
  FontFolder folder;
  ASSERT_TRUE(OpenFontFolder(font, folder));
  struct stat info;
  ASSERT_EQ(stat(font.c_str(), &info), 0);
  SaveMarker marker;
  marker.Font = font.substr(font.rfind('/') + 1);
  // Device and inode tie the marker to the file now at this path, so call this after the font has
  // been written.
  marker.Device = info.st_dev;
  marker.Inode = info.st_ino;
  marker.NewCopy = newCopy;
  marker.OldCopy = oldCopy;
  // Pointers into marker let one loop fill in the length and checksum of both copies, measured
  // from the files on disk.
  for (auto [name, length, sum] : {std::tuple<std::string, int64_t*, uint64_t*>{newCopy, &marker.NewLength, &marker.NewSum},
                                   {oldCopy, &marker.OldLength, &marker.OldSum}}) {
    std::string path = folderPath + name;
    *length = static_cast<int64_t>(ReadBytes(path).size());
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_TRUE(ChecksumOf(fd, *length, *sum));
    close(fd);
  }
  OwnedFd held;
  FileResult put = PutSaveMarker(folder, marker, info, held);
  ASSERT_TRUE(put) << put.Reason;
  // The saver is gone, and its lock with it.
  held.Close();
}
