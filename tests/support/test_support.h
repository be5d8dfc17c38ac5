// Helpers shared by the tests: scratch folders, files, font fixtures and
// running the programs as separate processes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with everything in it when the test ends.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  std::string Path;
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

Bytes ReadBytes(const std::string& name);
void WriteBytes(const std::string& name, const Bytes& bytes);
bool FileExists(const std::string& name);
std::vector<std::string> ListDir(const std::string& folder);

// count glyphs of glyphBytes each, byte k of glyph g being fill(g, k).
Bytes FilledGlyphs(int glyphs, int glyphBytes, const std::function<uint8_t(int, int)>& fill);

// A half-width font: header, then 256 glyphs whose byte k of glyph g is
// fill(g, k); then extra bytes.
Bytes MakeHalfWidthFont(int xSize, int ySize, const std::function<uint8_t(int, int)>& fill,
                        const Bytes& extra = {}, const std::string& name = "TESTFONT");

// Sets TMPDIR for the life of the guard.
struct TempFolderGuard {
  explicit TempFolderGuard(const std::string& folder);
  ~TempFolderGuard();
  std::string Saved;
  bool Had;
};

// Caps the size of files this process and its children write, as a full disk
// would; writes past the cap fail instead of raising a signal.
struct FileSizeCap {
  explicit FileSizeCap(long long bytes);
  ~FileSizeCap();
  long long Saved;
};

struct ProgramRun {
  std::string Out;
  std::string Err;
  int Status;
};

// The screen of a headless snapshot (a binary PBM of 640x480), set bits
// white as the programs draw it; empty when the file is no such snapshot.
Bytes ScreenOfSnapshot(const std::string& pbm);
bool ScreenBit(const Bytes& screen, int x, int y);

// Runs a program with arguments, standard input from input, and waits for it.
ProgramRun RunCommand(const std::vector<std::string>& argv, const std::string& input = "");

// Leaves beside font what an editor killed in the middle of a save in place
// leaves: the marker naming the font and its two copies, newCopy (the whole
// new content) and oldCopy (the font as it was), both already written in
// the font's folder and named by their names there. The test fails where
// the marker cannot be put.
void LeaveSaveMarker(const std::string& font, const std::string& newCopy, const std::string& oldCopy);

// The full path of a program on PATH, or "" when there is none.
std::string ToolPath(const std::string& name);

// Each position's single code points of a PSF's Unicode table, as kbd's
// psfgettable prints them ("0xNNN", a tab, then "U+xxxx" entries apart by
// spaces); a sequence's parts, joined by ", ", are left out, as they name no
// one code point. The test fails where psfgettable does.
std::map<int, std::vector<uint32_t>> PsfgettableTable(const std::string& plainPsf);

// The same as another user (uid and gid alike, no other groups; a negative
// uid: this process's user), with env's NAME=VALUE entries added to the
// environment, standard input empty.
ProgramRun RunCommandAs(int uid, const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Runs body in a child process as RunCommandAs runs a program: as another
// user (a negative uid: this one), standard input empty, what it prints on
// standard output and error captured; its status is what body returns.
ProgramRun RunInChildAs(int uid, const std::function<int()>& body);
