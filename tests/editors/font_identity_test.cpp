// What a save from the Save button keeps of the font, for both programs run
// as separate processes: its owner, group, mode with set-uid and set-gid, ACL
// and extended attributes; its inode and its other hard link when it has to
// be saved in place, with a backup that everyone who may read the font may
// read (another user's font saved in its owner's sticky folder among them);
// a symbolic link to it, which stays a link while its
// target is saved; and a font without write permission, which is left alone
// with the reason on the screen. Files go to other users through real uids
// (chown, and setuid in the child that runs the editor), ACLs through setfacl
// and getfacl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/glyph_views.h"
#include "tests/support/session_backend.h"
#include "tests/support/test_support.h"
#include "tests/support/wideglyf_fixtures.h"

namespace {

// Two ordinary users besides the one running the tests.
constexpr uid_t Nobody = 65534;
constexpr uid_t OtherUser = 65533;
// A case's saver when the editor runs as the user running the tests.
constexpr int TestUser = -1;


enum class Layout {
  UsersFont,
  OtherUsersFont,
  OtherUsersFontInStickyFolder,
  SecondHardLink,
  RelativeLink,
  AbsoluteLink,
  LinkFromOtherFolder,
  ReadOnly
};
enum class Result { Saved, SavedInPlace, Refused };

struct Case {
  const char* Name;
  Layout How;
  // The name the editor is given, from the scratch folder it runs in.
  const char* Opened;
  bool NeedsRoot;
  // The uid the editor runs as, or TestUser.
  int Saver;
  Result Expect;
  // Every folder involved, with all it holds after the run: nothing hidden
  // is left, and nothing new appears beside a link.
  std::vector<std::pair<std::string, std::vector<std::string>>> Folders;
};

const Case Cases[] = {
    {"RootSavesUsersFont", Layout::UsersFont, "fonts/font.fnt", true, TestUser, Result::Saved,
     {{"fonts", {"font.bak", "font.fnt"}}}},
    {"UserSavesOtherUsersFont", Layout::OtherUsersFont, "fonts/font.fnt", true, static_cast<int>(Nobody),
     Result::SavedInPlace, {{"fonts", {"font.bak", "font.fnt"}}}},
    {"UserSavesOtherUsersFontInTheirStickyFolder", Layout::OtherUsersFontInStickyFolder, "fonts/font.fnt", true,
     static_cast<int>(Nobody), Result::SavedInPlace, {{"fonts", {"font.bak", "font.fnt"}}}},
    {"SecondHardLink", Layout::SecondHardLink, "fonts/font.fnt", false, TestUser, Result::SavedInPlace,
     {{"fonts", {"font.bak", "font.fnt", "other.fnt"}}}},
    {"RelativeLink", Layout::RelativeLink, "fonts/link.fnt", false, TestUser, Result::Saved,
     {{"fonts", {"font.bak", "font.fnt", "link.fnt"}}}},
    {"AbsoluteLink", Layout::AbsoluteLink, "fonts/link.fnt", false, TestUser, Result::Saved,
     {{"fonts", {"font.bak", "font.fnt", "link.fnt"}}}},
    {"LinkFromOtherFolder", Layout::LinkFromOtherFolder, "links/link.fnt", false, TestUser, Result::Saved,
     {{"fonts", {"font.bak", "font.fnt"}}, {"links", {"link.fnt"}}}},
    {"ReadOnlyFont", Layout::ReadOnly, "fonts/font.fnt", false, TestUser, Result::Refused,
     {{"fonts", {"font.fnt"}}}},
};

// Failures name the program and the case, not the bytes of the parameters.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// Paint pixel (0, 0) of glyph 0, press and release Save, look, quit: Esc
// twice, as a refused save leaves the edit to discard.
std::string ScriptFor(const std::string& snapshot) {
  return "mouse 104 104 1\nmouse 104 104 0\nmouse 420 325 1\nmouse 420 325 0\nsnap " + snapshot +
         "\nmouse 0 0 0\nkey Esc\nkey Esc\n";
}

// Where the button bar prints Save's label while the button is shown.
constexpr int SaveLabelRow = 20, SaveLabelColumn = 49;
const std::string SaveLabel = " S a v e ";

const std::string Refusal = "save failed: Permission denied";

std::string Octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "0%o", static_cast<unsigned>(mode));
  return text;
}

std::vector<std::string> SortedDir(const std::string& folder) {
  std::vector<std::string> names = ListDir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// "-> TEXT" for a symbolic link, empty for anything else.
std::string LinkAt(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return "";
  std::string text(static_cast<size_t>(info.st_size) + 1, '\0');
  ssize_t n = readlink(path.c_str(), &text[0], text.size());
  return "-> " + text.substr(0, n > 0 ? static_cast<size_t>(n) : 0);
}

// What makes a file its owner's, as stat, getfacl and getxattr see it.
struct Identity {
  struct stat Info {};
  std::string Acl;
  std::map<std::string, std::string> Attributes;
};

Identity IdentityOf(const std::string& path) {
  Identity identity;
  if (stat(path.c_str(), &identity.Info) != 0) ADD_FAILURE() << "cannot stat " << path;
  // getfacl's first line names the file, the rest is the ACL with owner and group.
  std::string acl = RunCommand({"/usr/bin/getfacl", path}).Out;
  for (size_t at = 0, end; at < acl.size(); at = end + 1) {
    end = acl.find('\n', at);
    if (end == std::string::npos) end = acl.size();
    std::string line = acl.substr(at, end - at);
    if (line.rfind("# file:", 0) != 0) identity.Acl += line + "\n";
  }
  ssize_t size = listxattr(path.c_str(), nullptr, 0);
  if (size <= 0) return identity;
  std::string names(static_cast<size_t>(size), '\0');
  size = listxattr(path.c_str(), &names[0], names.size());
  for (size_t at = 0; size > 0 && at < static_cast<size_t>(size); at = names.find('\0', at) + 1) {
    std::string name = names.c_str() + at;
    ssize_t length = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    std::string value(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) length = getxattr(path.c_str(), name.c_str(), &value[0], value.size());
    identity.Attributes[name] = value.substr(0, length > 0 ? static_cast<size_t>(length) : 0);
  }
  return identity;
}

// Whether user (as its uid and gid, in no other group) may open path for reading.
bool MayRead(uid_t user, const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 || setuid(user) != 0) _exit(2);
    _exit(open(path.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) ADD_FAILURE() << "cannot become user " << user;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FontIdentity : public ::testing::TestWithParam<std::tuple<TwinProgram, Case>> {
 protected:
  void SetUp() override {
    // Searchable for the second user; the run folder takes their snapshot
    // and wideglyf's working copy.
    ASSERT_EQ(chmod(dir.Path.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(fonts.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(chmod(run.c_str(), 0777), 0);
    original = std::get<0>(GetParam()).MakeFont();
    edited = original;
    edited[std::get<0>(GetParam()).EditedByte] ^= 0x80;
    WriteBytes(font, original);
    WriteText(run + "/script", ScriptFor(run + "/screen.pbm"));
  }

  static void WriteText(const std::string& name, const std::string& text) {
    WriteBytes(name, Bytes(text.begin(), text.end()));
  }

  void Prepare(Layout how) {
    switch (how) {
      case Layout::UsersFont: {
        ASSERT_EQ(chown(font.c_str(), Nobody, Nobody), 0);
        ASSERT_EQ(chmod(font.c_str(), 06755), 0);
        // An ACL entry for another user, and an attribute of the owner's own.
        std::string entry = "u:" + std::to_string(OtherUser) + ":rw";
        ProgramRun acl = RunCommand({"/usr/bin/setfacl", "-m", entry, font});
        if (acl.Status != 0 && acl.Err.find("not supported") != std::string::npos)
          GTEST_SKIP() << "the scratch folder's file system keeps no ACLs: " << acl.Err;
        ASSERT_EQ(acl.Status, 0) << "setfacl: " << acl.Err;
        if (setxattr(font.c_str(), "user.glyf", "kept", 4, 0) != 0) {
          if (errno == ENOTSUP) GTEST_SKIP() << "the scratch folder's file system keeps no user attributes";
          FAIL() << "setxattr: " << std::strerror(errno);
        }
        struct stat info;
        ASSERT_EQ(stat(font.c_str(), &info), 0);
        ASSERT_EQ(info.st_mode & 06000, 06000u) << "setfacl took set-uid or set-gid: " << Octal(info.st_mode);
        break;
      }
      case Layout::OtherUsersFont:
        ASSERT_EQ(chown(font.c_str(), OtherUser, OtherUser), 0);
        ASSERT_EQ(chmod(font.c_str(), 0666), 0);
        ASSERT_EQ(chmod(fonts.c_str(), 0777), 0);
        break;
      case Layout::OtherUsersFontInStickyFolder:
        ASSERT_EQ(chown(font.c_str(), OtherUser, OtherUser), 0);
        ASSERT_EQ(chmod(font.c_str(), 0666), 0);
        ASSERT_EQ(chown(fonts.c_str(), OtherUser, OtherUser), 0);
        ASSERT_EQ(chmod(fonts.c_str(), 01777), 0);
        break;
      case Layout::SecondHardLink: ASSERT_EQ(link(font.c_str(), (fonts + "/other.fnt").c_str()), 0); break;
      case Layout::RelativeLink: ASSERT_EQ(symlink("font.fnt", (fonts + "/link.fnt").c_str()), 0); break;
      case Layout::AbsoluteLink: ASSERT_EQ(symlink(font.c_str(), (fonts + "/link.fnt").c_str()), 0); break;
      case Layout::LinkFromOtherFolder:
        ASSERT_EQ(mkdir((dir / "links").c_str(), 0755), 0);
        ASSERT_EQ(symlink("../fonts/font.fnt", (dir / "links/link.fnt").c_str()), 0);
        break;
      case Layout::ReadOnly: ASSERT_EQ(chmod(font.c_str(), 0444), 0); break;
    }
  }

  // Runs the editor in the scratch folder as saver (or as this process's user).
  ProgramRun RunEditor(const TwinProgram& program, const std::string& opened, int saver) {
    std::string script = run + "/script";
    return RunInChildAs(saver, [&]() {
      if (chdir(dir.Path.c_str()) != 0) return 126;
      execl(program.Binary, program.Binary, script.c_str(), opened.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
  }

  ScratchDir dir;
  std::string fonts = dir / "fonts";
  std::string run = dir / "run";
  std::string font = fonts + "/font.fnt";
  TempFolderGuard tmpGuard{run};
  Bytes original, edited;
};

TEST_P(FontIdentity, SaveKeepsTheFontsIdentity) {
  const TwinProgram& program = std::get<0>(GetParam());
  const Case& c = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(program.Name) + ", " + c.Name);
  if (c.NeedsRoot && geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
  Prepare(c.How);
  if (IsSkipped() || HasFatalFailure()) return;

  std::string opened = dir / c.Opened;
  Identity before = IdentityOf(font);
  std::string linkBefore = LinkAt(opened);
  uid_t saver = c.Saver != TestUser ? static_cast<uid_t>(c.Saver) : geteuid();
  bool saved = c.Expect != Result::Refused;

  ProgramRun editor = RunEditor(program, c.Opened, c.Saver);
  EXPECT_EQ(editor.Status, 0) << editor.Err;
  EXPECT_EQ(editor.Out, "");
  if (saved) {
    EXPECT_EQ(editor.Err, "");
  } else {
    EXPECT_NE(editor.Err.find(Refusal), std::string::npos) << "standard error: " << editor.Err;
  }

  // The screen right after the press: the reason for a refusal, Save still
  // shown to try again; nothing said and Save gone after a save.
  Bytes screen = ScreenOfSnapshot(run + "/screen.pbm");
  ASSERT_EQ(screen.size(), 38400u) << "no snapshot of the screen";
  std::string status = saved ? "" : Refusal;
  EXPECT_EQ(ScreenText(screen.data(), StatusRow, 0, StatusColumns),
            status + std::string(StatusColumns - status.size(), ' '));
  EXPECT_EQ(ScreenText(screen.data(), SaveLabelRow, SaveLabelColumn, static_cast<int>(SaveLabel.size())),
            saved ? std::string(SaveLabel.size(), ' ') : SaveLabel)
      << (saved ? "Save is still shown after the save" : "Save is gone though nothing was saved");

  const Bytes& content = saved ? edited : original;
  EXPECT_TRUE(ReadBytes(font) == content) << (saved ? "the font lacks the edit" : "the refused font changed");
  EXPECT_TRUE(ReadBytes(opened) == content) << "reading " << c.Opened << " does not give the font";
  EXPECT_EQ(LinkAt(opened), linkBefore)
      << c.Opened << " should be as it was: a link with the same text, or the font";

  Identity after = IdentityOf(font);
  EXPECT_EQ(after.Info.st_uid, before.Info.st_uid) << "owner";
  EXPECT_EQ(after.Info.st_gid, before.Info.st_gid) << "group";
  EXPECT_EQ(Octal(after.Info.st_mode), Octal(before.Info.st_mode)) << "type and mode";
  EXPECT_EQ(after.Acl, before.Acl) << "getfacl";
  EXPECT_EQ(after.Attributes, before.Attributes) << "extended attributes";
  if (c.Expect != Result::Saved) {
    EXPECT_EQ(after.Info.st_ino, before.Info.st_ino) << "the font's inode";
  }

  if (c.How == Layout::SecondHardLink) {
    struct stat other {};
    EXPECT_EQ(stat((fonts + "/other.fnt").c_str(), &other), 0);
    EXPECT_EQ(other.st_ino, after.Info.st_ino) << "other.fnt is no longer a name of the font";
    EXPECT_TRUE(ReadBytes(fonts + "/other.fnt") == edited) << "other.fnt lacks the edit";
  }

  std::string backup = fonts + "/font.bak";
  if (!saved) {
    EXPECT_FALSE(FileExists(backup)) << "a refused save made a backup";
  } else {
    EXPECT_TRUE(ReadBytes(backup) == original) << "the backup does not hold the original font";
    if (c.Expect == Result::SavedInPlace) {
      struct stat copy {};
      EXPECT_EQ(lstat(backup.c_str(), &copy), 0);
      EXPECT_TRUE(S_ISREG(copy.st_mode) && copy.st_nlink == 1 && copy.st_ino != after.Info.st_ino)
          << "the backup should be a copy of its own, not another name of the font";
      EXPECT_EQ(copy.st_uid, saver) << "the backup should belong to the saver";
    }
    // Whoever may read the font may read its only copy of the original, and
    // nobody else: each user tries, as that user.
    for (uid_t user : {before.Info.st_uid, saver, Nobody, OtherUser}) {
      EXPECT_EQ(MayRead(user, backup), MayRead(user, font)) << "user " << user << " reading the backup";
    }
  }

  for (const auto& [folder, names] : c.Folders)
    EXPECT_EQ(SortedDir(dir / folder), names) << "what " << folder << " holds after the run";
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TwinProgram, Case>>& info) {
  return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
}

INSTANTIATE_TEST_SUITE_P(Saves, FontIdentity,
                         ::testing::Combine(::testing::ValuesIn(TwinPrograms), ::testing::ValuesIn(Cases)),
                         CaseName);

}  // namespace
