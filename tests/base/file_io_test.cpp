/*
 * Tests base's file helpers inside a fresh temporary folder per test. It covers plain and
 * size-limited byte reads, GB18030 text written and read back byte for byte, and GBK text from
 * other programs. It also covers atomic replacement that leaves no temporary file, the sweep of
 * temporaries left by interrupted writes, file modes kept or made owner-only, one mutex per file
 * however its path is spelled, and readers that never see a half-written file. The fixture writes
 * files directly to play another program, lists the folder to catch leftovers and reads permission
 * bits.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "support/read_observer.h"
#include "support/temp_folder.h"

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  // Writes the bytes the way another program would: plainly, no temporary file.
  void WriteRaw(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed before the next statement touches the
    // file.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Lists only the top level of dir_, hidden temporaries included. The order is unspecified, so
  // tests compare it only where a single name is expected.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  static mode_t Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so
    // a 0640 file compares as 0640.
    return info.st_mode & 07777;
  }

  // Declared before dir_ so that it is built first, because members are initialized in declaration
  // order and dir_ reads its path.
  testing_support::TempFolder folder_;
  fs::path dir_ = folder_.path();
};

struct GbkFileCase {
  std::string name;
  std::string utf8;     // the program's text
  std::string on_disk;  // its GB18030 bytes
};

class GbkFileRoundTrip : public FileIoTest, public ::testing::WithParamInterface<GbkFileCase> {};

TEST_P(GbkFileRoundTrip, TextSurvivesWriteAndReadByteExactly) {
  const fs::path file = dir_ / "records.txt";
  // The UTF-8 text is converted to GB18030 on the way out and back on the way in, and a zero byte
  // survives both ways.
  ASSERT_TRUE(base::WriteGbkTextFileAtomically(file, GetParam().utf8));
  EXPECT_EQ(base::ReadFileBytes(file), GetParam().on_disk);
  EXPECT_EQ(base::ReadGbkTextFile(file), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GbkFileRoundTrip,
    ::testing::Values(GbkFileCase{"GbkName", "张三=李四\r\n",
                                  "\xD5\xC5\xC8\xFD=\xC0\xEE\xCB\xC4\r\n"},
                      GbkFileCase{"Euro", "价格€5",
                                  "\xBC\xDB\xB8\xF1\xA2\xE3"
                                  "5"},
                      GbkFileCase{"Emoji", "群😀聊", "\xC8\xBA\x94\x39\xFC\x36\xC1\xC4"},
                      GbkFileCase{"ZeroByteKept", std::string("a\0b", 3), std::string("a\0b", 3)},
                      GbkFileCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

struct ForeignFileCase {
  std::string name;
  std::string on_disk;  // written by a GBK program
  std::string utf8;
};

class ForeignGbkFile : public FileIoTest, public ::testing::WithParamInterface<ForeignFileCase> {};

TEST_P(ForeignGbkFile, ReadsAsTheProgramsText) {
  const fs::path file = dir_ / "rules.ini";
  // Written raw, then read. A bad pair becomes '?' and its second byte is read again on its own,
  // and a lead byte at the end becomes '?'. A leading mark is dropped, whether the UTF-8 one or
  // the four bytes of Gb18030ByteOrderMark.
  WriteRaw(file, GetParam().on_disk);
  EXPECT_EQ(base::ReadGbkTextFile(file), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignGbkFile,
    ::testing::Values(
        ForeignFileCase{"SectionAndKey",
                        "[\xC8\xBA\xC1\xC4]\r\n\xB9\xD8\xBC\xFC\xB4\xCA=\xC4\xE3\xBA\xC3\r\n",
                        "[群聊]\r\n关键词=你好\r\n"},
        // GBK writers put the euro sign at the single byte 0x80.
        ForeignFileCase{"LoneEuroByte",
                        "\x80"
                        "100",
                        "€100"},
        // 0x80 as the second byte of a pair is part of that character, not a euro sign.
        ForeignFileCase{"EightyAsTrailByte", "\x81\x80", "亐"},
        ForeignFileCase{"BrokenPairKeepsNextByte", "\x81 x", "? x"},
        ForeignFileCase{"CutOffAtEnd", "ab\xD5", "ab?"},
        // Editors that add a byte-order mark save UTF-8; the mark is no text.
        ForeignFileCase{"Utf8WithByteOrderMark", "\xEF\xBB\xBF[群聊]\r\n关键词=你好\r\n",
                        "[群聊]\r\n关键词=你好\r\n"},
        ForeignFileCase{"ByteOrderMarkBeforeGbkText", "\xEF\xBB\xBF[\xC8\xBA\xC1\xC4]\r\n",
                        "[群聊]\r\n"},
        ForeignFileCase{"Gb18030ByteOrderMark", "\x84\x31\x95\x33[s]\r\nk=\xC4\xE3\r\n",
                        "[s]\r\nk=你\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST_F(FileIoTest, MissingFileAndFolderCannotBeRead) {
  // A missing file, or a folder, gives nullopt rather than an empty string.
  EXPECT_EQ(base::ReadFileBytes(dir_ / "missing"), std::nullopt);
  EXPECT_EQ(base::ReadGbkTextFile(dir_ / "missing"), std::nullopt);
  EXPECT_EQ(base::ReadFileBytes(dir_), std::nullopt);
}

// A file's size decides before a byte is read (a sparse file made larger than the limit costs
// no disk).
TEST_F(FileIoTest, ReadUpToALimitRefusesLargerFilesUnread) {
  using Outcome = base::SizedFileRead::Outcome;
  constexpr std::uint64_t kLimit = 1000;
  struct Case {
    const char* name;
    fs::path path;
    std::uint64_t size;  // made sparse; 0: made by the case itself
    Outcome outcome;
  };
  std::error_code made;
  fs::create_directory(dir_ / "folder", made);
  // The 2^32 + 1 case would pass as a 1-byte file if the size were cut to 32 bits, so kTooLarge
  // shows the full size is compared.
  const Case cases[] = {
      {"at the limit", dir_ / "at.png", kLimit, Outcome::kRead},
      {"one byte past it", dir_ / "past.png", kLimit + 1, Outcome::kTooLarge},
      {"past 4 GiB, whose low 32 bits are small", dir_ / "huge.png", (std::uint64_t{1} << 32) + 1,
       Outcome::kTooLarge},
      {"missing", dir_ / "missing.png", 0, Outcome::kUnreadable},
      {"a folder", dir_ / "folder", 0, Outcome::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.size > 0) {
      WriteRaw(c.path, "");
      fs::resize_file(c.path, c.size);
    }
    std::atomic<bool> read{false};
    // The observer is told of file reads; it flags a read of this case's path only.
    const testing_support::ScopedReadObserver watch([&](const fs::path& path) {
      if (path == c.path) read = true;
      return true;
    });
    const base::SizedFileRead got = base::ReadFileBytesUpTo(c.path, kLimit);
    EXPECT_EQ(got.outcome, c.outcome);
    // A read at the limit returns that many zero bytes, and every refusal returns no bytes.
    EXPECT_EQ(got.bytes, c.outcome == Outcome::kRead ? std::string(c.size, '\0') : "");
    // A too-large file must be refused before any read of it is seen.
    if (c.outcome == Outcome::kTooLarge) EXPECT_FALSE(read);
  }
}

TEST_F(FileIoTest, ReplacesTheOldFileAndLeavesNoTemporaryBehind) {
  const fs::path file = dir_ / "counter.txt";
  WriteRaw(file, "old contents that are longer");
  // The shorter new text must leave no tail of the old, and the folder must afterwards hold only
  // the target.
  ASSERT_TRUE(base::WriteFileAtomically(file, "new"));
  EXPECT_EQ(base::ReadFileBytes(file), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"counter.txt"});
}

TEST_F(FileIoTest, FailedWriteLeavesTheOldFile) {
  const fs::path folder_in_the_way = dir_ / "gx.ini";
  fs::create_directories(folder_in_the_way / "inner");
  // A folder standing at the target's name makes the write fail, and the folder keeps its
  // contents.
  EXPECT_FALSE(base::WriteFileAtomically(folder_in_the_way, "x"));
  EXPECT_TRUE(fs::is_directory(folder_in_the_way / "inner"));

  // A missing parent folder is not created; the write just fails.
  EXPECT_FALSE(base::WriteFileAtomically(dir_ / "no-such-folder" / "a.txt", "x"));
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
  // Neither failure leaves a temporary behind.
  EXPECT_EQ(Names(), std::vector<std::string>{"gx.ini"});
}

// Only what an interrupted atomic write leaves is swept, in every folder below; a file that
// merely looks similar, a folder, a link and whatever the link points at stay.
TEST_F(FileIoTest, StaleTemporariesAreSweptAndNothingElse) {
  struct NameCase {
    const char* path;
    bool swept;
  };
  // Swept names are a dot, a non-empty name, ".tmp-" and exactly twelve characters from 0-9 and
  // a-f, ending there. Each other row breaks one of these parts.
  const NameCase cases[] = {
      {".GroupAnswer.ini.tmp-0123456789ab", true},
      {"rule/.FriendTime.ini.tmp-fedcba987654", true},
      {"record/deep/.@@a1.ini.tmp-00000000000f", true},
      {"GroupAnswer.ini", false},
      {"GroupAnswer.ini.tmp-0123456789ab", false},    // no leading dot
      {".GroupAnswer.ini.tmp-0123456789a", false},    // suffix too short
      {".GroupAnswer.ini.tmp-0123456789abc", false},  // suffix too long
      {".GroupAnswer.ini.tmp-0123456789AB", false},   // not the writer's digits
      {".tmp-0123456789ab", false},                   // no name
      {".x.tmp-0123456789ab.bak", false},
  };
  for (const NameCase& c : cases) {
    fs::create_directories((dir_ / c.path).parent_path());
    WriteRaw(dir_ / c.path, "x");
  }
  // A folder named like a temporary and a link named like one must both stay. The directory link
  // leads to an outside folder whose temporary must survive, so the sweep must not follow links.
  fs::create_directories(dir_ / ".dir.tmp-0123456789ab");
  testing_support::TempFolder outside;
  WriteRaw(outside.path() / ".kept.tmp-0123456789ab", "x");
  fs::create_directory_symlink(outside.path(), dir_ / "link");
  fs::create_symlink(outside.path() / ".kept.tmp-0123456789ab", dir_ / ".l.tmp-0123456789ab");

  base::RemoveStaleTemporaries(dir_);

  for (const NameCase& c : cases) EXPECT_EQ(fs::exists(dir_ / c.path), !c.swept) << c.path;
  EXPECT_TRUE(fs::is_directory(dir_ / ".dir.tmp-0123456789ab"));
  EXPECT_TRUE(fs::is_symlink(dir_ / ".l.tmp-0123456789ab"));
  EXPECT_TRUE(fs::exists(outside.path() / ".kept.tmp-0123456789ab"));
  base::RemoveStaleTemporaries(dir_ / "missing");  // no folder: nothing to do, no throw
}

TEST_F(FileIoTest, RewriteKeepsTheFilesModeAndPrivateWriteIsOwnerOnly) {
  const fs::path shared = dir_ / "shared.txt";
  WriteRaw(shared, "a");
  chmod(shared.c_str(), 0640);
  // Rewriting an existing file keeps its 0640 mode.
  ASSERT_TRUE(base::WriteFileAtomically(shared, "b"));
  EXPECT_EQ(Mode(shared), 0640u);

  const fs::path secret = dir_ / "settings.ini";
  WriteRaw(secret, "a");
  chmod(secret.c_str(), 0644);
  // WritePrivateFileAtomically narrows a 0644 file to 0600 and gives a new file 0600 as well.
  ASSERT_TRUE(base::WritePrivateFileAtomically(secret, "password=x"));
  EXPECT_EQ(Mode(secret), 0600u);
  ASSERT_TRUE(base::WritePrivateFileAtomically(dir_ / "new.ini", "password=y"));
  EXPECT_EQ(Mode(dir_ / "new.ini"), 0600u);
}

TEST_F(FileIoTest, OneLockPerFileWhateverTheSpelling) {
  // sub exists, so the spelling through sub/.. names a real path.
  fs::create_directories(dir_ / "sub");
  std::mutex& lock = base::LockForPath(dir_ / "a.ini");
  // Spellings with "." and "sub/.." reach the same file and get the same mutex; another file name
  // gets another mutex.
  EXPECT_EQ(&lock, &base::LockForPath(dir_ / "." / "a.ini"));
  EXPECT_EQ(&lock, &base::LockForPath(dir_ / "sub" / ".." / "a.ini"));
  EXPECT_NE(&lock, &base::LockForPath(dir_ / "b.ini"));
}

TEST_F(FileIoTest, ReaderSeesTheOldFileOrTheNewOneNeverHalfOfOne) {
  const fs::path file = dir_ / "big.txt";
  // The sizes differ, 256 KiB and 128 KiB, so a reader that caught a write part-way would see
  // bytes equal to neither.
  const std::string first(256 * 1024, 'a');
  const std::string second(128 * 1024, 'b');
  ASSERT_TRUE(base::WriteFileAtomically(file, first));

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::optional<std::string> seen = base::ReadFileBytes(file);
      // A failed read counts as torn as well: the file must exist at every moment.
      if (!seen || (*seen != first && *seen != second)) ++torn;
    }
  });
  for (int i = 0; i < 50; ++i) {
    // Writes alternate second and first, so each write changes both size and contents.
    ASSERT_TRUE(base::WriteFileAtomically(file, i % 2 == 0 ? second : first));
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
