// The font's folder through a descriptor: final targets, hidden names that
// fit, unique hidden files and the folder's sync.
#include "fontfile/font_folder.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fontfile/file_io.h"
#include "fontfile/font_file.h"

namespace {

// The longest name a folder entry may have.
constexpr size_t LongestName = NAME_MAX;
// The characters after the "-" that make a hidden file's name unique.
constexpr size_t UniqueTail = 6;

}  // namespace

std::string FinalTarget(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40; hops++) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return path;
    std::string to(link.data(), static_cast<size_t>(n));
    path = to[0] == '/' ? to : FolderPrefix(path) + to;
  }
  // A loop of links: the save fails on it with ELOOP.
  return path;
}

FileResult OpenFontFolder(const std::string& target, FontFolder& folder) {
  folder.Fd.Close();
  std::string prefix = FolderPrefix(target);
  folder.Path = prefix.empty() ? "." : prefix == "/" ? "/" : prefix.substr(0, prefix.size() - 1);
  folder.Base = target.substr(prefix.size());
  if (folder.Base.empty()) return SystemFailure(EISDIR);
  folder.Fd = OwnedFd(open(folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return SystemResult(folder.Fd.IsOpen());
}

std::string HiddenNameIn(const std::string& base, const std::string& kind, size_t suffix) {
  std::string name = "." + base + kind;
  if (name.size() + suffix <= LongestName) return name;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(TextChecksum(base)));
  return ".glyf-" + std::string(hash) + kind;
}

FileResult CreateHiddenFile(const FontFolder& folder, const std::string& base, const char* kind, OwnedFd& file,
                            std::string& name) {
  static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(getpid()));
  std::string stem = HiddenNameIn(base, kind, UniqueTail + 1) + "-";
  for (int tries = 0; tries < 100; tries++) {
    name = stem;
    for (size_t i = 0; i < UniqueTail; i++) name += Letters[random() % (sizeof Letters - 1)];
    file = OwnedFd(openat(folder.Fd.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.IsOpen() || errno != EEXIST) return SystemResult(file.IsOpen());
  }
  // A hundred names all taken: no new name was found.
  return SystemFailure(EEXIST);
}

bool IsHiddenFileName(const std::string& base, const char* kind, const std::string& name) {
  std::string stem = HiddenNameIn(base, kind, UniqueTail + 1) + "-";
  if (name.size() != stem.size() + UniqueTail || name.compare(0, stem.size(), stem) != 0) return false;
  for (size_t i = stem.size(); i < name.size(); i++)
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  return true;
}

FileResult SyncFontFolder(const FontFolder& folder) {
  // Some file systems cannot sync a folder, and say so with EINVAL.
  return SystemResult(fsync(folder.Fd.Get()) == 0 || errno == EINVAL);
}
