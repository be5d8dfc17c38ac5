// glyfedit: the desktop's one command for a font file. It reads the header's
// CodeType and becomes the editor of the font's kind (exec, so that the
// editor's lines, window and exit status are glyfedit's): slimglyf for
// 1-byte codes, wideglyf for 2-byte codes. A font neither opens gets the
// lines each editor refuses it with; a file whose header cannot be read goes
// to slimglyf, which says why.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/startup_lines.h"
#include "fontfile/font_file.h"
#include "fontfile/font_format.h"
#include "fontfile/font_limits.h"

namespace {

constexpr const char* Usage = "usage: glyfedit <filename>\n";

// The editor for the font named, or null when neither opens it.
const char* ChooseEditor(const std::string& name) {
  uint8_t start[HeaderBytes + 1];
  size_t read = 0;
  int64_t length = 0;
  if (!ReadFontFileStart(name, start, sizeof start, read, length) || read < HeaderBytes) return "slimglyf";
  FontHeader header = ReadFontHeader(start);
  if (header.CodeType == 0) return "slimglyf";
  if (header.CodeType == 1) return "wideglyf";
  return nullptr;
}

// Both editors' refusals, as each would print them, after the note on a file
// of another font format that both start with.
void ReportNeitherEditor(const std::string& name) {
  uint8_t start[HeaderBytes + 1] = {};
  size_t read = 0;
  int64_t length = 0;
  ReadFontFileStart(name, start, sizeof start, read, length);
  FontHeader header = ReadFontHeader(start);
  ReportOtherFontFormat(name);
  std::fputs(HalfFontRefusal(header, length), stdout);
  std::fputs(WideFontRefusal(header, static_cast<int8_t>(start[HeaderBytes]), {}, length), stdout);
  std::fputs(FileOpenErrorLine, stdout);
}

// The folder glyfedit runs from, where the editors are installed beside it.
std::string OwnFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string self(path, static_cast<size_t>(length));
  return self.substr(0, self.rfind('/') + 1);
}

// Replaces glyfedit with the editor, given glyfedit's own arguments: the one
// beside glyfedit, else the one on PATH. Returns only when neither starts.
void StartEditor(const char* editor, int argc, char** argv) {
  std::vector<char*> args = {const_cast<char*>(editor)};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  std::string beside = OwnFolder() + editor;
  if (!OwnFolder().empty() && access(beside.c_str(), X_OK) == 0) execv(beside.c_str(), args.data());
  execvp(editor, args.data());
  std::fprintf(stderr, "glyfedit: cannot start %s: %s\n", editor, std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(Usage, stdout);
    return 1;
  }
  std::string first = argv[1];
  if (argc == 2 && (first == "--help" || first == "--version")) {
    std::fputs(first == "--help" ? Usage : "glyfedit " GLYF_VERSION "\n", stdout);
    if (first == "--help")
      std::fputs("  starts slimglyf for a 1-byte-code font, wideglyf for a 2-byte-code font\n", stdout);
    return 0;
  }
  // The font is the last argument: the editors' headless twins take a script first.
  const char* editor = ChooseEditor(argv[argc - 1]);
  if (editor == nullptr) {
    ReportNeitherEditor(argv[argc - 1]);
    return 1;
  }
  StartEditor(editor, argc, argv);
  return 127;
}
