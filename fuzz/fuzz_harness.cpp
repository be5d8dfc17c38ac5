// The scratch folders of a fuzzing process, one run of a program, and the
// checks after it.
#include "fuzz/fuzz_harness.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/headless_backend.h"

namespace {

// One scratch folder a process, so that parallel fuzzing jobs never meet:
// the font's folder, where Save writes, and the TMPDIR of wideglyf's
// working copy. Memory-backed where possible, since every run writes a font.
struct Scratch {
  std::string Root;
  std::string FontFolder;
  std::string FontFile;
  std::string BackupFile;
  std::string TempFolder;
};

Scratch* Folders = nullptr;

[[noreturn]] void Breach(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

void RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    for (const std::string& name : ListFolder(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void RemoveScratch() {
  if (Folders != nullptr) RemoveTree(Folders->Root);
}

void MakeScratch() {
  std::string base = "/dev/shm";
  if (access(base.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  std::string root = base + "/glyf-fuzz-XXXXXX";
  if (mkdtemp(&root[0]) == nullptr) Breach("cannot make a scratch folder");
  Folders = new Scratch{root, root + "/font", root + "/font/font.fnt", root + "/font/font.bak", root + "/tmp"};
  if (mkdir(Folders->FontFolder.c_str(), 0700) != 0 || mkdir(Folders->TempFolder.c_str(), 0700) != 0)
    Breach("cannot make the scratch folders");
  setenv("TMPDIR", Folders->TempFolder.c_str(), 1);
  // Only a normal exit removes it: the sanitizers' death callback belongs to
  // libFuzzer, which saves the crashing input there, and a crash's folder is
  // worth a look anyway.
  std::atexit(RemoveScratch);
  // The programs' console lines would drown the fuzzer's own; they go to
  // standard output, the fuzzer's report to standard error.
  if (std::getenv("GLYF_FUZZ_STDOUT") == nullptr) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
}

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) Breach("cannot write the font");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) Breach("cannot write the font");
  if (std::fclose(file) != 0) Breach("cannot write the font");
}

uint8_t ByteOr0(const std::string& bytes, size_t index) {
  return index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0;
}

void CheckSavedFont(const std::string& original, const std::string& saved, const SavedLayout& layout) {
  if (saved.size() != layout.SaveLength) Breach("the saved font has the wrong length");
  for (size_t i = 0; i < layout.Fixed && i < saved.size(); i++)
    if (static_cast<uint8_t>(saved[i]) != ByteOr0(original, i)) Breach("a save changed the header or block table");
  for (size_t i = layout.GlyphEnd; i < original.size(); i++)
    if (saved[i] != original[i]) Breach("a save changed the bytes after the glyphs");
  if (!layout.PadBitsCleared || layout.XSize % 8 == 0) return;
  uint8_t pad = static_cast<uint8_t>(0xFF >> (layout.XSize % 8));
  for (int g = 0; g < layout.Glyphs; g++)
    for (int y = 0; y < layout.YSize; y++) {
      size_t last = layout.Fixed + (static_cast<size_t>(g) * layout.YSize + y + 1) * layout.RowBytes - 1;
      if (static_cast<uint8_t>(saved[last]) & pad) Breach("a saved glyph has pad bits set");
    }
}

}  // namespace

int SignedHeaderByte(const std::string& font, size_t index) { return static_cast<int8_t>(ByteOr0(font, index)); }

void RunFuzzInput(const uint8_t* data, size_t size, int (*entry)(int argc, char** argv), LayoutReader layout) {
  if (Folders == nullptr) MakeScratch();
  fuzzinput::Case input = fuzzinput::Decode(data, size);
  unlink(Folders->BackupFile.c_str());
  WriteFile(Folders->FontFile, input.Font);

  // GLYF_FUZZ_SHOW=1 shows what an input does, for looking into a finding.
  static const bool show = std::getenv("GLYF_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(stderr, "font: %zu bytes\nscript:\n%s", input.Font.size(), input.Script.c_str());
  int status = RunHeadlessSession(input.Script, entry, {Folders->FontFile});
  if (show) {
    struct stat saved;
    bool backedUp = stat(Folders->BackupFile.c_str(), &saved) == 0;
    std::fprintf(stderr, "status %d, %s\n", status, backedUp ? "saved, with a backup" : "not saved");
  }
  // Edited, the session ends with Esc and status 0; refused (a font it cannot
  // open, no pointer), with status 1.
  if (status != 0 && status != 1) Breach("the run did not end with status 0 or 1");

  if (!ListFolder(Folders->TempFolder).empty()) Breach("a file was left in TMPDIR");
  std::vector<std::string> names = ListFolder(Folders->FontFolder);
  bool backup = false;
  for (const std::string& name : names) {
    if (name == "font.bak")
      backup = true;
    else if (name != "font.fnt")
      Breach("a file was left beside the font");
  }
  struct stat info;
  if (stat(Folders->FontFile.c_str(), &info) != 0) Breach("the font is gone");
  std::string now = ReadFile(Folders->FontFile);
  if (!backup) {
    if (now != input.Font) Breach("the font changed without a backup");
    return;
  }
  if (ReadFile(Folders->BackupFile) != input.Font) Breach("the backup does not hold the original font");
  CheckSavedFont(input.Font, now, layout(input.Font));
}
