// The private-file policy, on folders the test arranges, and how text from outside is shown in
// a message. Runs as root and again as an unprivileged user.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "visible_text.h"

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private_folder_posix.h"
#include "private_path.h"
#endif

namespace {

// Every expected text doubles its backslashes, so what is compared is the visible characters: the
// single byte 1B must come out as the four characters \x1B.
TEST(VisibleTextTest, ControlCharactersAreWrittenOutAndTheRestKept) {
  const struct {
    // Both are std::string because a row may hold a zero byte: "nul\0here" is given with its
    // length, 3 + 1 + 4 = 8, where a plain literal would end after "nul".
    std::string text, shown;
  } cases[] = {
      {"/home/me/rack.toml", "/home/me/rack.toml"},
      {"a\nb\rc\td\ve\ff", "a\\nb\\rc\\td\\ve\\ff"},
      {"\x1b[31mred", "\\x1B[31mred"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7F"},
      {"C1 \xc2\x9b and \xc2\x85", "C1 \\x9B and \\x85"},  // U+009B (CSI), U+0085
      {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa7",
       "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa7"},
      {"C:\\Users\\me", "C:\\Users\\me"},  // backslashes stay
      // Bytes of no well-formed sequence: a lone lead, a stray continuation, an overlong
      // slash, a surrogate, one cut at the end.
      {"\xc3(", "\\xC3("},
      {"\x9b", "\\x9B"},
      {"\xc0\xaf", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"end\xe2\x82", "end\\xE2\\x82"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::VisibleText(c.text), c.shown) << c.shown;
  }
}

#ifndef _WIN32

// A folder of the test's own in /tmp, which is root's and sticky on any usual system, so that
// the test's folders sit where users keep theirs.
class PrivatePathTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so the name has to be a writable array. A gtest
  // ASSERT cannot return out of a constructor, hence the abort.
  PrivatePathTest() {
    char name[] = "/tmp/private-path-XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    folder_ = name;
  }
  // Runs for a skipped test too, since the folder is made before SetUp. The iterator enters a
  // folder only when it advances, after the loop body, so each folder has its owner bits back
  // before it is read.
  ~PrivatePathTest() override {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, ignored)) {
      // chmod follows links: without this check, the link to /etc/hostname would have the mode of
      // its target changed.
      if (!entry.is_symlink()) ::chmod(entry.path().c_str(), 0700);
    }
    std::filesystem::remove_all(folder_, ignored);
  }
  // A skip here keeps the test body from running. The expected messages count on /tmp being
  // writable by all and sticky, so they would not fit a machine where it is otherwise.
  void SetUp() override {
    struct stat tmp {};
    if (::stat("/tmp", &tmp) != 0 || tmp.st_uid != 0 || (tmp.st_mode & 07777) != 01777) {
      GTEST_SKIP() << "/tmp is not root's sticky folder open to all (1777) here";
    }
  }

  std::filesystem::path folder_;
};

// The folder must be new, as create_directories gives false for one that exists. The mode goes to
// the last folder only: for "a/b", a keeps what the umask leaves, so cases that care set it
// afterwards. The chmod makes the mode exact whatever the umask. A failed ASSERT leaves this
// helper, not its caller.
void MakeFolder(const std::filesystem::path& folder, mode_t mode) {
  ASSERT_TRUE(std::filesystem::create_directories(folder)) << folder;
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
}

struct FolderCase {
  const char* name;
  // Arranges the folders inside the test's own folder f; gives the folder to judge.
  std::function<std::filesystem::path(const std::filesystem::path& f)> arrange;
  // "{f}" stands for the path of the case's own folder, known only when the case runs.
  const char* problem;  // empty when the folder can hold a private file; else the message's start
  bool asRoot = false;  // needs root to give a folder away
};

TEST_F(PrivatePathTest, FoldersThatCanAndCannotHoldAPrivateFile) {
  const FolderCase cases[] = {
      {"the user's folder in /tmp", [](auto& f) { return f; }, ""},
      {"/tmp itself, for a file of the user's own", [](auto&) { return "/tmp"; }, ""},
      {"the root folder", [](auto&) { return "/"; }, ""},
      {"private folders below the user's own",
       [](auto& f) {
         // The folder above ends as 0755: others may list and enter it, but only its owner may
         // write, which is enough.
         MakeFolder(f / "a/b", 0700);
         ::chmod((f / "a").c_str(), 0755);
         return f / "a/b";
       },
       ""},
      {"a trailing separator, . and ..",
       [](auto& f) {
         // Both a's are the same existing folder, so the path leads to f/a by way of "." and "..".
         MakeFolder(f / "a", 0700);
         return std::filesystem::path(f.string() + "/./a/../a/");
       },
       ""},
      {"its group may write",
       [](auto& f) {
         MakeFolder(f / "group", 0770);
         return f / "group";
       },
       "{f}/group: may be written by other users, who could move or replace"},
      {"a folder above it others may write",
       [](auto& f) {
         // The folder judged is itself 0700; the message has to name the one above it.
         MakeFolder(f / "open/mine", 0700);
         ::chmod((f / "open").c_str(), 0707);
         return f / "open/mine";
       },
       "{f}/open: may be written by other users"},
      {"group-writable with the sticky bit, below /tmp",
       [](auto& f) {
         // The sticky bit excuses /tmp, but not a second shared folder below it. The longer text
         // tells this refusal from that of the plain 0770 folder.
         MakeFolder(f / "shared", 01770);
         return f / "shared";
       },
       "{f}/shared: may be written by other users, as /tmp above it may: one such sticky folder"},
      {"a sticky folder below the user's own, below /tmp",
       [](auto& f) {
         // The test's own 0700 folder lies between /tmp and this one, and does not make a second
         // sticky folder acceptable.
         MakeFolder(f / "sticky/mine", 0700);
         ::chmod((f / "sticky").c_str(), 01777);
         return f / "sticky/mine";
       },
       "{f}/sticky: may be written by other users, as /tmp above it may"},
      {"a symbolic link as the folder",
       [](auto& f) {
         // The target is private, so the link alone is the cause of the refusal.
         MakeFolder(f / "real", 0700);
         std::filesystem::create_directory_symlink(f / "real", f / "link");
         return f / "link";
       },
       "{f}/link: is a symbolic link; name the folder it leads to"},
      {"a symbolic link as a folder above it",
       [](auto& f) {
         MakeFolder(f / "real/below", 0700);
         std::filesystem::create_directory_symlink(f / "real", f / "link");
         return f / "link/below";
       },
       "{f}/link: is a symbolic link"},
      {"a symbolic link to a file on the way",
       [](auto& f) {
         // The link is reported as a link, not as something that is no folder. It need not lead
         // anywhere: creating it does not look at the target.
         std::filesystem::create_symlink("/etc/hostname", f / "link");
         return f / "link/below";
       },
       "{f}/link: is a symbolic link"},
      {"a file on the way",
       [](auto& f) {
         ::close(::creat((f / "file").c_str(), 0600));
         return f / "file/below";
       },
       "{f}/file: is not a folder"},
      {"a folder that does not exist", [](auto& f) { return f / "none/below"; },
       "{f}/none: cannot open the folder: No such file or directory"},
      {"a relative path", [](auto&) { return "tmp"; }, "tmp: is not an absolute path"},
      {"controls in the path are shown escaped", [](auto& f) { return f / "new\nline\x1b[0m"; },
       "{f}/new\\nline\\x1B[0m: cannot open the folder"},
      {"another user's folder",
       [](auto& f) {
         MakeFolder(f / "theirs/mine", 0700);
         // ADD_FAILURE, since ASSERT needs a function returning void and this lambda returns a
         // path.
         if (::chown((f / "theirs").c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         return f / "theirs/mine";
       },
       "{f}/theirs: belongs to another user (65534)", true},
      {"another user's sticky folder",
       [](auto& f) {
         // Open to all as well as foreign: the owner is what must be reported.
         MakeFolder(f / "theirs", 01777);
         if (::chown((f / "theirs").c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         return f / "theirs";
       },
       "{f}/theirs: belongs to another user (65534)", true},
  };
  int number = 0;
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, because several arrange the same names, such as "a" or "real", and
    // MakeFolder refuses one that exists.
    const std::filesystem::path f = folder_ / std::to_string(++number);
    if (c.asRoot && ::geteuid() != 0) continue;  // only root can give a folder away
    ASSERT_TRUE(std::filesystem::create_directory(f));
    // Under a umask of 002 the new folder would be 0775, and every case below it would be refused
    // for its group.
    ASSERT_EQ(::chmod(f.c_str(), 0700), 0);
    const std::string problem = platform::PrivateFolderProblem(c.arrange(f));
    std::string expected = c.problem;
    if (const auto at = expected.find("{f}"); at != std::string::npos) {
      expected.replace(at, 3, f.string());
    }
    // An empty expectation is compared whole: as a prefix of length 0 it would match any problem.
    if (expected.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem.substr(0, expected.size()), expected) << problem;
    }
  }
}

// A folder looked at again and again, as the rack does: each change since the last look that
// passed is seen, whoever made it, and a folder mended passes again.
TEST_F(PrivatePathTest, AFolderLookedAtAgainSeesEachChangeSinceTheLastLook) {
  const std::filesystem::path rack = folder_ / "rack", elsewhere = folder_ / "elsewhere";
  MakeFolder(rack, 0700);
  MakeFolder(elsewhere, 0700);
  // One object serves all the looks below, so whatever it keeps from a look that passed is put to
  // the test by the next change.
  platform::PrivateFolder folder(rack);
  ASSERT_EQ(folder.Problem(), "");
  ASSERT_EQ(folder.Problem(), "") << "looked at again unchanged";

  ASSERT_EQ(::chmod(rack.c_str(), 0770), 0);
  EXPECT_NE(folder.Problem().find(rack.string() + ": may be written by other users"),
            std::string::npos);
  ASSERT_EQ(::chmod(rack.c_str(), 0700), 0);
  EXPECT_EQ(folder.Problem(), "") << "mended";

  // The link takes over the very path the object was given, and leads to a 0700 folder, so only
  // its being a link can be refused.
  std::filesystem::rename(rack, folder_ / "moved");
  std::filesystem::create_directory_symlink(elsewhere, rack);
  EXPECT_NE(folder.Problem().find(rack.string() + ": is a symbolic link"), std::string::npos);
  // Removes the link, not the folder it leads to; the name must be free before the real folder can
  // be moved back.
  std::filesystem::remove(rack);
  std::filesystem::rename(folder_ / "moved", rack);
  EXPECT_EQ(folder.Problem(), "") << "put back";
}

// The file the policy lets through: the user's own, written by nobody else.
TEST_F(PrivatePathTest, APrivateFileIsTheUsersOwnAndWritableByTheUserAlone) {
  const std::filesystem::path file = folder_ / "file";
  ::close(::creat(file.c_str(), 0600));
  struct stat info {};
  const struct {
    mode_t mode;
    const char* problem;
  } modes[] = {{0600, ""},
               {0644, ""},
               {0400, ""},
               {0620, "may be written by other users"},
               {0602, "may be written by other users"}};
  for (const auto& m : modes) {
    ASSERT_EQ(::chmod(file.c_str(), m.mode), 0);
    // The policy judges the stat data it is handed, so the data is read anew after each change of
    // mode.
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(platform::PrivateFileProblem(info).substr(0, std::string(m.problem).size()),
              m.problem)
        << std::oct << m.mode;
  }
  if (::geteuid() == 0) {
    // The loop left the file at 0602; back at 0600, its owner is the only thing left to object to.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(platform::PrivateFileProblem(info), "belongs to another user (65534)");
  }
}

#endif

}  // namespace
