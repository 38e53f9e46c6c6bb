// Writing a file through a temporary file beside it.
#include "params/file_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"

namespace zorvan {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// The description WriteFileSafely raises, or "" when it succeeds.
std::string WriteFailure(const std::string& path, std::string_view text) {
  try {
    WriteFileSafely(path, text);
    return "";
  } catch (const RuntimeError& e) {
    return e.Description();
  }
}

TEST(FileWriteTest, CreatesAndReplacesLeavingNoTemporaryFile) {
  ScratchFolder folder;
  const std::string path = folder.Path("a.par");
  ASSERT_EQ(WriteFailure(path, "first\r\n"), "");
  EXPECT_EQ(ReadBytes(path), "first\r\n");
  ASSERT_EQ(WriteFailure(path, ""), "");  // an empty text empties the file
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.par"});
}

TEST(FileWriteTest, ATemporaryFileOfTheSameNameIsNeverOverwritten) {
  ScratchFolder folder;
  const std::string path = folder.Path("a.csv");
  WriteBytes(folder.Path(".a.csv.0.tmp"), "someone else's");
  ASSERT_EQ(WriteFailure(path, "new"), "");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(ReadBytes(folder.Path(".a.csv.0.tmp")), "someone else's");
}

// A name close to the longest a file system allows still gets a temporary
// file beside it.
TEST(FileWriteTest, ALongFileNameCanBeWritten) {
  ScratchFolder folder;
  const std::string path = folder.Path(std::string(250, 'a') + ".par");
  ASSERT_EQ(WriteFailure(path, "new"), "");
  ASSERT_EQ(WriteFailure(path, "newer"), "");
  EXPECT_EQ(ReadBytes(path), "newer");
  EXPECT_EQ(folder.Entries().size(), 1u);
}

TEST(FileWriteTest, ASymbolicLinkWritesTheFileItNames) {
  ScratchFolder folder;
  const std::string real = folder.Path("real.csv"), link = folder.Path("link.csv");
  WriteBytes(real, "old");
  std::filesystem::create_symlink(real, link);
  ASSERT_EQ(WriteFailure(link, "new"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "new");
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

TEST(FileWriteTest, AReadOnlyFolderKeepsItsFile) {
  if (geteuid() == 0) GTEST_SKIP() << "read-only folders are writable for root";
  ScratchFolder folder;
  const std::string path = folder.Path("a.csv");
  WriteBytes(path, "old");
  chmod(folder.dir.c_str(), 0555);
  EXPECT_EQ(WriteFailure(path, "new"), "Permission denied");
  chmod(folder.dir.c_str(), 0755);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.csv"});
}

TEST(FileWriteTest, ADeviceIsWrittenInPlace) {
  EXPECT_EQ(WriteFailure("/dev/null", "text"), "");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace zorvan
