// `cmake --install` into a scratch prefix, then the installed programs run
// from there: each edits and saves a copy of its installed sample font, the
// window build starts (and, without a display, says there is no mouse),
// glyftool reads the installed samples, and the README and the manual pages
// are there to read. Installed into a DESTDIR as a package is: the desktop
// entry and the fonts' file type pass the freedesktop tools and GIO tells the
// fonts by them, and glyfedit starts the editor of each font's code type
// (fake editors that name themselves, and the headless twins for real) or
// refuses with the editors' own lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/help_screen.h"
#include "core/startup_lines.h"
#include "fontfile/font_format.h"
#include "tests/support/test_support.h"

namespace {

std::string ReadText(const std::string& name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteScript(const std::string& name, const std::string& text) {
  std::ofstream(name) << text;
  chmod(name.c_str(), 0755);
}

// `cmake --install` with DESTDIR and the prefix /usr, as the .deb is made.
struct PackageTree {
  ScratchDir Dest;
  std::string Usr = Dest / "usr";
  PackageTree() {
    ProgramRun install = RunCommand({ToolPath("env"), "DESTDIR=" + Dest.Path, CMAKE_COMMAND, "--install", BUILD_DIR,
                                     "--prefix", "/usr"});
    EXPECT_EQ(install.Status, 0) << install.Out << install.Err;
  }
};

// The file with the byte at offset set to value.
Bytes WithByte(Bytes bytes, size_t offset, uint8_t value) {
  bytes[offset] = value;
  return bytes;
}

// Everything but the last line.
std::string AllButLastLine(const std::string& text) {
  size_t end = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The last line but one.
std::string LineBeforeLast(const std::string& text) {
  std::string before = AllButLastLine(text);
  return before.substr(AllButLastLine(before).size());
}

TEST(Install, TheInstalledProgramsRunOnTheInstalledSamples) {
  ScratchDir prefix, work;
  ProgramRun install = RunCommand({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.Path});
  ASSERT_EQ(install.Status, 0) << install.Out << install.Err;
  EXPECT_TRUE(FileExists(prefix / "share/doc/glyf/README.md"));
  for (const char* page : {"slimglyf.1", "wideglyf.1", "glyftool.1", "glyfedit.1"})
    EXPECT_TRUE(FileExists(prefix / ("share/man/man1/" + std::string(page)))) << page;

  const std::pair<const char*, const char*> programs[] = {{"slimglyf", "half8x16.fnt"},
                                                          {"wideglyf", "wide16.fnt"}};
  for (const auto& [program, sample] : programs) {
    SCOPED_TRACE(program);
    Bytes original = ReadBytes(prefix / ("share/glyf/examples/" + std::string(sample)));
    ASSERT_FALSE(original.empty());
    std::string font = work / sample;
    WriteBytes(font, original);
    // Paint a square, press Save, quit.
    ProgramRun run = RunCommand({prefix / ("bin/" + std::string(program) + "-headless"), "-", font},
                                "mouse 104 104 1\nmouse 104 104 0\nmouse 420 325 1\nmouse 420 325 0\nkey Esc\n");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(ReadBytes(font), original);
    EXPECT_EQ(ReadBytes(work / (std::string(sample).substr(0, std::string(sample).find('.')) + ".bak")), original);

    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramRun window = RunCommand({prefix / ("bin/" + std::string(program)), font});
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(window.Out, "mouse not installed\n");

    ProgramRun check = RunCommand({prefix / "bin/glyftool", "check", "--strict", font});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
  }
}

TEST(Install, TheManualPagesFormatWithoutWarnings) {
  PackageTree tree;
  for (const char* page : {"slimglyf.1", "wideglyf.1", "glyftool.1", "glyfedit.1"}) {
    ProgramRun groff = RunCommand({ToolPath("groff"), "-man", "-Tutf8", "-ww", "-z", tree.Usr + "/share/man/man1/" + page});
    EXPECT_EQ(groff.Status, 0) << page;
    EXPECT_EQ(groff.Err, "") << page;
  }
}

// The keys a help line names (the text before its description, two spaces
// on): "Ctrl-C, X, V" names Ctrl-C, Ctrl-X and Ctrl-V, "0-9 A-F, Enter"
// names 0-9, A-F and Enter.
std::vector<std::string> KeysOfHelpLine(const std::string& line) {
  std::string keys = line.substr(0, line.find("  "));
  std::vector<std::string> names;
  std::string modifier;
  size_t from = 0;
  while (from < keys.size()) {
    size_t end = keys.find_first_of(", ", from);
    if (end == std::string::npos) end = keys.size();
    std::string name = keys.substr(from, end - from);
    from = end + 1;
    if (name.empty()) continue;
    size_t dash = name.find('-');
    bool modified = name.rfind("Ctrl-", 0) == 0 || name.rfind("Alt-", 0) == 0;
    if (modified) modifier = name.substr(0, dash + 1);
    names.push_back(modified || modifier.empty() ? name : modifier + name);
  }
  return names;
}

// True when text holds word, with neither a letter, a digit, '+' nor '-' next to it.
bool HoldsWord(const std::string& text, const std::string& word) {
  auto apart = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-'; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    if ((at == 0 || apart(text[at - 1])) && (at + word.size() == text.size() || apart(text[at + word.size()])))
      return true;
  return false;
}

// Each editor's manual page names every key its F1 panel (and --help) lists.
TEST(Install, TheManualPagesNameEveryKeyOfTheHelpPanel) {
  PackageTree tree;
  struct Case {
    const char* Page;
    bool Pages;
    int16_t CodeRadix;
  };
  const Case cases[] = {{"slimglyf.1", false, 10}, {"wideglyf.1", true, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Page);
    // Plain text on lines too long to break or hyphenate a key's name.
    ProgramRun groff = RunCommand({ToolPath("groff"), "-man", "-Tascii", "-P-cbou", "-rLL=5000n", "-rHY=0",
                                   tree.Usr + "/share/man/man1/" + c.Page});
    ASSERT_EQ(groff.Status, 0) << groff.Err;
    std::vector<std::string> lines = KeyHelpLines(c.Pages, c.CodeRadix);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
      for (const std::string& key : KeysOfHelpLine(line))
        EXPECT_TRUE(HoldsWord(groff.Out, key)) << key << " of " << line;
  }
}

TEST(Install, TheDesktopEntryAndTheFontTypeAreValid) {
  PackageTree tree;
  std::string entry = tree.Usr + "/share/applications/glyfedit.desktop";
  std::string types = tree.Usr + "/share/mime/packages/glyf-font.xml";
  ProgramRun validate = RunCommand({ToolPath("desktop-file-validate"), entry});
  EXPECT_EQ(validate.Status, 0) << validate.Out << validate.Err;
  EXPECT_EQ(validate.Out + validate.Err, "");
  ProgramRun lint = RunCommand({ToolPath("xmllint"), "--noout", types});
  EXPECT_EQ(lint.Status, 0) << lint.Err;

  std::string text = ReadText(entry);
  EXPECT_NE(text.find("\nName=Bitmap font editor\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=glyfedit %f\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=application/x-glyf-font;\n"), std::string::npos) << text;
  std::string xml = ReadText(types);
  EXPECT_NE(xml.find("<mime-type type=\"application/x-glyf-font\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<match type=\"byte\" offset=\"" + std::to_string(CodeTypeOffset) + "\""), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<glob pattern=\"*.fnt\""), std::string::npos) << xml;
}

// A 300 x 200 one-bit PNG: its header puts the width's top byte, 0, where a
// font keeps CodeType, after "DR" where a font keeps its sizes.
const Bytes Png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                   0x52, 0x00, 0x00, 0x01, 0x2C, 0x00, 0x00, 0x00, 0xC8, 0x01, 0x00, 0x00, 0x00, 0x00, 0x7A,
                   0xA4, 0xE1, 0xF8, 0x00, 0x00, 0x00, 0x1E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0xED, 0xC1,
                   0x31, 0x01, 0x00, 0x00, 0x00, 0xC2, 0xA0, 0xF5, 0x4F, 0x6D, 0x07, 0x6F, 0xA0, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x37, 0x1E, 0x78, 0x00, 0x01, 0x5A, 0x33, 0xDA, 0x50,
                   0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The start of a JFIF JPEG of the density given in dots per inch, up to the
// end of its APP0 segment, then the end of the image: the densities stand
// where a font keeps its sizes and code type.
Bytes Jpeg(uint16_t dpi) {
  uint8_t high = dpi >> 8, low = dpi & 0xFF;
  return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F',  'I',  'F',  0x00,
          0x01, 0x01, 0x01, high, low,  high, low, 0x00, 0x00, 0xFF, 0xD9};
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// GIO, as a file manager asks it, with only the installed type and the
// system's: the fonts the editors take, with a name or none, and no other file.
TEST(Install, TheDesktopTellsTheFontsFromOtherFilesByTheirHeader) {
  PackageTree tree;
  ProgramRun update = RunCommand({ToolPath("update-mime-database"), tree.Usr + "/share/mime"});
  ASSERT_EQ(update.Status, 0) << update.Out << update.Err;
  Bytes half = ReadBytes(tree.Usr + "/share/glyf/examples/half8x16.fnt");
  Bytes wide = ReadBytes(tree.Usr + "/share/glyf/examples/wide16.fnt");
  ASSERT_FALSE(half.empty());
  ASSERT_FALSE(wide.empty());
  // An ELF program; as an object file (e_type 1) it has the code type 1.
  Bytes elf = ReadBytes(tree.Usr + "/bin/glyfedit");
  ASSERT_GT(elf.size(), size_t(HeaderBytes));
  struct Case {
    const char* Name;
    Bytes File;
    bool Font;
  };
  const Case cases[] = {
      {"half", half, true},
      {"wide", wide, true},
      {"named.fnt", half, true},
      {"codetype2", WithByte(half, CodeTypeOffset, 2), false},
      {"codetype255", WithByte(wide, CodeTypeOffset, 0xFF), false},
      // The sizes the editors take, at their ends, and just outside them.
      {"size127x1", WithByte(WithByte(half, CodeTypeOffset - 2, 127), CodeTypeOffset - 1, 1), true},
      {"size1x127", WithByte(WithByte(wide, CodeTypeOffset - 2, 1), CodeTypeOffset - 1, 127), true},
      {"width0", WithByte(half, CodeTypeOffset - 2, 0), false},
      {"height0", WithByte(wide, CodeTypeOffset - 1, 0), false},
      {"width128", WithByte(wide, CodeTypeOffset - 2, 128), false},
      {"height255", WithByte(half, CodeTypeOffset - 1, 255), false},
      // Other common files, with no name to tell them by.
      {"picture", Png, false},
      {"photo72dpi", Jpeg(72), false},
      {"photo300dpi", Jpeg(300), false},
      {"notes", Text("Shopping list\n- bread\n- milk\n- a bitmap font editor\n"), false},
      {"program", elf, false},
      {"object", WithByte(elf, CodeTypeOffset, 1), false},
  };
  ScratchDir work, home;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(work / c.Name, c.File);
    ProgramRun info = RunCommand({ToolPath("env"), "XDG_DATA_DIRS=" + tree.Usr + "/share:/usr/share",
                                  "XDG_DATA_HOME=" + home.Path, ToolPath("gio"), "info", "-a",
                                  "standard::content-type", work / c.Name});
    ASSERT_EQ(info.Status, 0) << info.Err;
    EXPECT_EQ(info.Out.find("application/x-glyf-font") != std::string::npos, c.Font) << info.Out;
  }
}

// Fake editors beside a copy of the installed launcher, or on PATH, that say
// their name and arguments and end with a status of their own.
TEST(Install, TheLauncherStartsTheEditorOfTheCodeType) {
  PackageTree tree;
  ScratchDir beside, onPath, alone, work;
  for (const std::string& folder : {beside.Path, onPath.Path}) {
    WriteScript(folder + "/slimglyf", "#!/bin/sh\necho slimglyf \"$@\"\nexit 3\n");
    WriteScript(folder + "/wideglyf", "#!/bin/sh\necho wideglyf \"$@\"\nexit 4\n");
  }
  Bytes launcher = ReadBytes(tree.Usr + "/bin/glyfedit");
  ASSERT_FALSE(launcher.empty());
  for (const std::string& folder : {beside.Path, alone.Path}) {
    WriteBytes(folder + "/glyfedit", launcher);
    chmod((folder + "/glyfedit").c_str(), 0755);
  }
  Bytes half = ReadBytes(tree.Usr + "/share/glyf/examples/half8x16.fnt");
  Bytes wide = ReadBytes(tree.Usr + "/share/glyf/examples/wide16.fnt");
  WriteBytes(work / "half.fnt", half);
  WriteBytes(work / "wide.fnt", wide);
  WriteBytes(work / "short.fnt", Bytes(half.begin(), half.begin() + CodeTypeOffset));
  WriteBytes(work / "halfAsWide", WithByte(half, CodeTypeOffset, 1));
  struct Case {
    std::string Font;
    const char* Editor;
    int Status;
  };
  const Case cases[] = {
      {work / "half.fnt", "slimglyf", 3},
      {work / "wide.fnt", "wideglyf", 4},
      {work / "halfAsWide", "wideglyf", 4},
      // Not read: slimglyf says why.
      {work / "short.fnt", "slimglyf", 3},
      {work / "missing.fnt", "slimglyf", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Font);
    ProgramRun besideRun = RunCommand({beside / "glyfedit", c.Font});
    EXPECT_EQ(besideRun.Out, std::string(c.Editor) + " " + c.Font + "\n");
    EXPECT_EQ(besideRun.Status, c.Status);
    ProgramRun pathRun = RunCommand({ToolPath("env"), "PATH=" + onPath.Path, alone / "glyfedit", "-", c.Font});
    EXPECT_EQ(pathRun.Out, std::string(c.Editor) + " - " + c.Font + "\n");
    EXPECT_EQ(pathRun.Status, c.Status);
  }
  ProgramRun none = RunCommand({ToolPath("env"), "PATH=" + work.Path, alone / "glyfedit", work / "half.fnt"});
  EXPECT_EQ(none.Status, 127);
  EXPECT_NE(none.Err.find("cannot start slimglyf"), std::string::npos) << none.Err;
  ProgramRun usage = RunCommand({beside / "glyfedit"});
  EXPECT_EQ(usage.Out, "usage: glyfedit <filename>\n");
  EXPECT_EQ(usage.Status, 1);
}

// The installed headless twins under the editors' names beside a copy of the
// launcher: it edits both kinds, and refuses a font neither opens with the
// lines the twins give for it.
TEST(Install, TheLauncherEditsBothKindsAndRefusesWithTheEditorsLines) {
  PackageTree tree;
  ScratchDir twins, work;
  for (const char* editor : {"slimglyf", "wideglyf"})
    ASSERT_EQ(symlink((tree.Usr + "/bin/" + editor + "-headless").c_str(), (twins / editor).c_str()), 0);
  WriteBytes(twins / "glyfedit", ReadBytes(tree.Usr + "/bin/glyfedit"));
  chmod((twins / "glyfedit").c_str(), 0755);
  Bytes half = ReadBytes(tree.Usr + "/share/glyf/examples/half8x16.fnt");
  Bytes wide = ReadBytes(tree.Usr + "/share/glyf/examples/wide16.fnt");

  for (const auto& [name, original] : {std::pair<const char*, Bytes>{"half.fnt", half}, {"wide.fnt", wide}}) {
    SCOPED_TRACE(name);
    std::string font = work / name;
    WriteBytes(font, original);
    // Paint a square, press Save, quit.
    ProgramRun run = RunCommand({twins / "glyfedit", "-", font},
                                "mouse 104 104 1\nmouse 104 104 0\nmouse 420 325 1\nmouse 420 325 0\nkey Esc\n");
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_NE(ReadBytes(font), original);
    EXPECT_EQ(ReadBytes(work / (std::string(name).substr(0, 4) + ".bak")), original);

    // The installed launcher starts the installed window editor, which finds no display.
    WriteBytes(font, original);
    std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramRun window = RunCommand({tree.Usr + "/bin/glyfedit", font});
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(window.Out, "mouse not installed\n");
  }

  Bytes large(40000, 0);
  std::copy(half.begin(), half.begin() + HeaderBytes, large.begin());
  const std::string bdf = "STARTFONT 2.1\nFONT -misc-fixed-medium-r-normal--16-160-75-75-c-80-iso10646-1\n";
  struct Case {
    const char* Name;
    Bytes File;
  };
  const Case cases[] = {
      {"codetype2.fnt", WithByte(half, CodeTypeOffset, 2)},
      {"codetype255.fnt", WithByte(wide, CodeTypeOffset, 0xFF)},
      // slimglyf refuses it for its size before its code type.
      {"large.fnt", WithByte(large, CodeTypeOffset, 5)},
      // Both editors first name the command that converts it.
      {"font.bdf", Bytes(bdf.begin(), bdf.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string font = work / c.Name;
    WriteBytes(font, c.File);
    ProgramRun slimRun = RunCommand({tree.Usr + "/bin/slimglyf-headless", "-", font});
    ProgramRun wideRun = RunCommand({tree.Usr + "/bin/wideglyf-headless", "-", font});
    ProgramRun launched = RunCommand({twins / "glyfedit", font});
    ASSERT_EQ(slimRun.Out.substr(slimRun.Out.size() - std::string(FileOpenErrorLine).size()), FileOpenErrorLine);
    EXPECT_EQ(launched.Out, AllButLastLine(slimRun.Out) + LineBeforeLast(wideRun.Out) + FileOpenErrorLine);
    EXPECT_EQ(launched.Status, 1);
    EXPECT_EQ(ReadBytes(font), c.File);
  }
}

}  // namespace
