// Writing a file through a temporary file beside it.
#include "params/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"

namespace zorvan {
namespace {

using testing::GiveToOtherUser;
using testing::InChild;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// The description WriteFileSafely raises, or "written" when it succeeds.
std::string WriteFailure(const std::string& path, std::string_view text) {
  try {
    WriteFileSafely(path, text);
    return "written";
  } catch (const RuntimeError& e) {
    return e.Description();
  }
}

TEST(FileWriteTest, CreatesAndReplacesLeavingNoTemporaryFile) {
  ScratchFolder folder;
  const std::string path = folder.Path("a.par");
  ASSERT_EQ(WriteFailure(path, "first\r\n"), "written");
  EXPECT_EQ(ReadBytes(path), "first\r\n");
  ASSERT_EQ(WriteFailure(path, ""), "written");  // an empty text empties the file
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.par"});
}

TEST(FileWriteTest, ATemporaryFileOfTheSameNameIsNeverOverwritten) {
  ScratchFolder folder;
  const std::string path = folder.Path("a.csv");
  WriteBytes(folder.Path(".a.csv.0.tmp"), "someone else's");
  ASSERT_EQ(WriteFailure(path, "new"), "written");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ReadBytes(folder.Path(".a.csv.0.tmp")), "someone else's");
}

// A name close to the longest a file system allows still gets a temporary
// file beside it.
TEST(FileWriteTest, ALongFileNameCanBeWritten) {
  ScratchFolder folder;
  const std::string path = folder.Path(std::string(250, 'a') + ".par");
  ASSERT_EQ(WriteFailure(path, "new"), "written");
  ASSERT_EQ(WriteFailure(path, "newer"), "written");
  EXPECT_EQ(ReadBytes(path), "newer");
  EXPECT_EQ(folder.Entries().size(), 1u);
}

// Each link is written through to the file it names, the link staying a
// link: an absolute link, a relative one (relative to its own folder, not
// the current one), a chain of two, and a link to a name not there yet.
TEST(FileWriteTest, ASymbolicLinkWritesTheFileItNames) {
  namespace fs = std::filesystem;
  ScratchFolder folder;
  fs::create_directory(folder.dir / "sub");
  WriteBytes(folder.Path("real.csv"), "old");
  fs::create_symlink(folder.Path("real.csv"), folder.Path("absolute.csv"));
  fs::create_symlink("../real.csv", folder.Path("sub/relative.csv"));
  fs::create_symlink("absolute.csv", folder.Path("chain.csv"));
  fs::create_symlink("new.csv", folder.Path("ahead.csv"));
  struct Case {
    const char* link;
    const char* target;
  };
  for (const Case& c : {Case{"absolute.csv", "real.csv"}, Case{"sub/relative.csv", "real.csv"},
                        Case{"chain.csv", "real.csv"}, Case{"ahead.csv", "new.csv"}}) {
    SCOPED_TRACE(c.link);
    const std::string text = std::string("written through ") + c.link;
    ASSERT_EQ(WriteFailure(folder.Path(c.link), text), "written");
    EXPECT_TRUE(fs::is_symlink(folder.Path(c.link)));
    EXPECT_EQ(ReadBytes(folder.Path(c.target)), text);
  }
  EXPECT_EQ(folder.Entries().size(), 6u);  // no temporary file left anywhere
  EXPECT_EQ(fs::directory_iterator(folder.dir / "sub")->path().filename(), "relative.csv");

  fs::create_symlink("loop.csv", folder.Path("loop.csv"));
  EXPECT_EQ(WriteFailure(folder.Path("loop.csv"), "text"), "Too many levels of symbolic links");
}

// A replaced file keeps its owner, group and permissions. As root the file
// first goes to another user, whom an ordinary save would make root's.
TEST(FileWriteTest, AReplacedFileKeepsItsOwnerAndPermissions) {
  ScratchFolder folder;
  const std::string path = folder.Path("a.par");
  WriteBytes(path, "old");
  GiveToOtherUser(path);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(before.st_uid, testing::kOtherUser);
  }
  ASSERT_EQ(WriteFailure(path, "new"), "written");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // it was replaced, not written in place
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(path), "new");
}

TEST(FileWriteTest, FailuresGiveTheCauseAndChangeNothing) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.dir / "sub");
  struct Case {
    std::string path;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"/dev/null/x.csv", "Not a directory"},
      {folder.Path("missing/x.csv"), "No such file or directory"},
      {folder.Path("sub"), "Is a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WriteFailure(c.path, "text"), c.reason);
  }
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_empty(folder.dir / "sub"));
}

// Run as an ordinary user: the folder is the user's own, but read-only.
TEST(FileWriteTest, AReadOnlyFolderKeepsItsFile) {
  ScratchFolder folder;
  const std::string path = folder.Path("a.csv");
  WriteBytes(path, "old");
  GiveToOtherUser(path);
  GiveToOtherUser(folder.dir.string());
  chmod(folder.dir.c_str(), 0555);
  const auto reason = InChild([&] { return WriteFailure(path, "new"); }, 10, true);
  EXPECT_EQ(reason, "Permission denied");
  chmod(folder.dir.c_str(), 0755);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.csv"});
}

// A pipe (with or without a reader, named directly or through a link) and a
// device are refused at once, never opened for writing; each write runs in a
// child given two seconds, where a write that waits for a reader would hang.
TEST(FileWriteTest, ANameThatIsNotARegularFileIsRefusedAtOnce) {
  ScratchFolder folder;
  const std::string fifo = folder.Path("pipe.csv"), link = folder.Path("link.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_symlink("pipe.csv", link);
  auto write = [](const std::string& path) { return InChild([&] { return WriteFailure(path, "text"); }, 2); };
  for (const std::string& path : {fifo, link, std::string("/dev/null"), std::string("/dev/zero")})
    EXPECT_EQ(write(path), "not a regular file") << path;
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(write(fifo), "not a regular file");
  close(reader);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(folder.Entries().size(), 2u);
}

}  // namespace
}  // namespace zorvan
