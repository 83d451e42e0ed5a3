/*
 * Tests the folder helpers: existence checks, creating a path of folders, the temporary folder's
 * path, and DeleteDirectoryByBatch. DeleteDirectoryByBatch removes a folder only when it lies
 * strictly inside the given program folder. SetUp builds program/data and, beside program,
 * outside/keep.txt, whose survival shows nothing beyond the program folder was touched.
 */
#include "base/folders.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    program_ = base_ / "program";
    outside_ = base_ / "outside";
    fs::create_directories(program_ / "data");
    fs::create_directories(outside_);
    std::ofstream(outside_ / "keep.txt") << "keep";
  }
  testing_support::TempFolder folder_;
  // base_ is read from folder_, which is built first by declaration order; program_ and outside_
  // are set in SetUp.
  fs::path base_ = folder_.path(), program_, outside_;
};

TEST_F(FoldersTest, ExistsAndCreate) {
  EXPECT_TRUE(base::DirectoryExists(program_));
  EXPECT_FALSE(base::DirectoryExists(outside_ / "keep.txt"));
  EXPECT_FALSE(base::DirectoryExists(program_ / "missing"));
  EXPECT_FALSE(base::DirectoryExists(""));

  // Intermediate folders are made and a closing slash is accepted. An existing folder counts as
  // success, while a file on the way or an empty path fails.
  EXPECT_TRUE(base::CreateDirectoryPath(program_ / "data" / "SecretKey" / "two/"));
  EXPECT_TRUE(base::DirectoryExists(program_ / "data" / "SecretKey" / "two"));
  EXPECT_TRUE(base::CreateDirectoryPath(program_ / "data"));  // already there
  EXPECT_FALSE(base::CreateDirectoryPath(outside_ / "keep.txt" / "below"));
  EXPECT_FALSE(base::CreateDirectoryPath(""));

  const std::string temp = base::GetTempDirectory();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  EXPECT_TRUE(base::DirectoryExists(temp));
}

TEST_F(FoldersTest, DeletesAFolderInsideTheProgramFolder) {
  const fs::path record = program_ / "data" / "record";
  fs::create_directories(record / "deeper");
  std::ofstream(record / "@@g1.txt") << "x";
  std::ofstream(record / "deeper" / "y.txt") << "y";
  // A link inside leads outside: the link goes, what it points to stays.
  fs::create_directory_symlink(outside_, record / "link_out");
  fs::create_symlink(outside_ / "keep.txt", record / "file_link");

  // The closing slash is accepted. The links inside are removed rather than followed, and the
  // parent data folder stays.
  EXPECT_TRUE(base::DeleteDirectoryByBatch(program_ / "data" / "record/", program_));
  EXPECT_FALSE(fs::exists(record));
  EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
  EXPECT_TRUE(base::DirectoryExists(program_ / "data"));
  // Nothing left to remove is no failure.
  EXPECT_TRUE(base::DeleteDirectoryByBatch(record, program_));
}

TEST_F(FoldersTest, RefusesPathsOutsideTheProgramFolder) {
  fs::create_directory_symlink(outside_, program_ / "data" / "escape");
  struct Refused {
    const char* name;
    fs::path folder;
  };
  // Each refused path is judged after resolving '..' and links. The refused set is the program
  // folder itself in any spelling, anything beside or above it, the root, and a link inside that
  // leads out.
  const Refused cases[] = {
      {"empty", ""},
      {"the program folder itself", program_},
      {"the program folder with a closing slash", program_ / ""},
      {"dot-dot back to the program folder", program_ / "data" / ".."},
      {"dot-dot out of it", program_ / "data" / ".." / ".." / "outside"},
      {"a folder beside it", outside_},
      {"its parent", base_},
      {"a link inside that leads outside", program_ / "data" / "escape"},
      {"the root", "/"},
  };
  for (const Refused& c : cases) {
    EXPECT_FALSE(base::DeleteDirectoryByBatch(c.folder, program_)) << c.name;
  }
  // With an empty program folder, nothing may be deleted.
  EXPECT_FALSE(base::DeleteDirectoryByBatch(program_ / "data", ""));
  EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
  EXPECT_TRUE(base::DirectoryExists(program_ / "data"));
}

}  // namespace
