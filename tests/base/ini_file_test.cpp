/*
 * Tests the INI document type and the file helpers built on it, mostly through table-driven cases.
 * Parse followed by Get covers lookup: ASCII case is ignored, the first duplicate wins, blanks are
 * trimmed and one pair of enclosing quotes is stripped. Parse, Set and Serialize cover editing:
 * untouched bytes come back exactly, new keys and sections are placed predictably, and names that
 * would break the line structure are refused. The file helpers write GB18030 with CRLF, refuse
 * files that exist but cannot be read, and leave a whole file when writers run concurrently or one
 * is killed mid-save. The IniFileTest fixture gives each test its own temporary folder.
 */
#include "base/ini_file.h"

#include "base/file_io.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/read_observer.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The name becomes the test name through the lambda at the end of the instantiation, so each name
// must be a unique identifier.
struct ReadCase {
  const char* name;
  const char* file;
  const char* section;
  const char* key;
  const char* expected;
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsLikeTheProfileFunctions) {
  const ReadCase& c = GetParam();
  const base::IniDocument doc = base::IniDocument::Parse(c.file);
  EXPECT_EQ(doc.Get(c.section, c.key, "<none>"), c.expected);
}

// In DuplicateSectionAddsOnlyNewKeys, the later [S] block merges into s: a stays 1 because the
// first value wins, while b=3 is new to s. The b=9 under [t] is not seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    testing::Values(
        ReadCase{"KeyAndSectionInAnyAsciiCase", "[Configure]\r\nTotal=3\r\n", "CONFIGURE", "total",
                 "3"},
        ReadCase{"FirstDuplicateWins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
        ReadCase{"DuplicateSectionAddsOnlyNewKeys",
                 "[s]\r\na=1\r\n[t]\r\nb=9\r\n[S]\r\na=2\r\nb=3\r\n", "s", "b", "3"},
        ReadCase{"DuplicateSectionKeepsFirstValue", "[s]\r\na=1\r\n[S]\r\na=2\r\n", "s", "a", "1"},
        ReadCase{"BlanksAroundNamesAndValuesTrimmed", "  [ s ]  \r\n \t k \t=  v w \t\r\n", "s",
                 "k", "v w"},
        ReadCase{"EnclosingDoubleQuotesStripped", "[s]\r\nk=\" a b \"\r\n", "s", "k", " a b "},
        ReadCase{"EnclosingSingleQuotesStripped", "[s]\r\nk='x'\r\n", "s", "k", "x"},
        ReadCase{"OnlyOnePairOfQuotesStripped", "[s]\r\nk=\"\"x\"\"\r\n", "s", "k", "\"x\""},
        ReadCase{"UnmatchedQuoteKept", "[s]\r\nk=\"x'\r\n", "s", "k", "\"x'"},
        ReadCase{"LoneQuoteKept", "[s]\r\nk=\"\r\n", "s", "k", "\""},
        ReadCase{"ValueMayHoldEqualsSigns", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
        ReadCase{"EmptyValueIsNotMissing", "[s]\r\nk=\r\n", "s", "k", ""},
        ReadCase{"LfOnlyLineEnds", "[s]\nk=v\n", "s", "k", "v"},
        ReadCase{"LastLineWithoutLineEnd", "[s]\r\nk=v", "s", "k", "v"},
        ReadCase{"ChineseNamesCompareExactly", "[配置]\r\n关键字1=你好\r\n", "配置", "关键字1",
                 "你好"},
        ReadCase{"MissingKeyGivesFallback", "[s]\r\nk=v\r\n", "s", "x", "<none>"},
        ReadCase{"KeyOfAnotherSectionNotSeen", "[s]\r\nk=v\r\n[t]\r\n", "t", "k", "<none>"},
        ReadCase{"LineWithoutEqualsIsNoKey", "[s]\r\nk\r\n", "s", "k", "<none>"},
        ReadCase{"HeaderWithTextAfterBracket", "[s] ; note\r\nk=v\r\n", "s", "k", "v"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  // Values are compared byte for byte, so CRLF and the untouched KEPT lines are part of each
  // expectation.
  const char* after;  // the exact bytes Serialize gives
};

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

// The result of Set is ignored here; the refused cases prove the refusal by Serialize giving the
// input unchanged.
TEST_P(IniWriteTest, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  base::IniDocument doc = base::IniDocument::Parse(c.before);
  doc.Set(c.section, c.key, c.value);
  EXPECT_EQ(doc.Serialize(), c.after);
}

// The same untouched lines in every case: odd spacing, a comment, a line that is no key, a
// quoted value and Chinese text must come back byte for byte.
#define KEPT \
  "; comment = kept\r\n  odd  =  spacing  \r\nno key here\r\nq=\"quoted\"\r\n名字=张三 \r\n"

// In NewKeyAtTheEndOfItsSection the new line goes after the KEPT lines but before the blank line
// that precedes [b]. In LineBreaksInValueBecomeTags, CRLF, a lone LF and a lone CR each become
// exactly one "<br/>".
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    testing::Values(
        WriteCase{"ExistingKeyRewrittenInPlaceKeepingItsSpelling",
                  "[s]\r\n" KEPT "Total=1\r\n" KEPT, "S", "TOTAL", "5",
                  "[s]\r\n" KEPT "Total=5\r\n" KEPT},
        WriteCase{"OnlyTheFirstDuplicateChanges", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "3",
                  "[s]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"NewKeyAtTheEndOfItsSection", "[a]\r\nx=1\r\n" KEPT "\r\n[b]\r\ny=2\r\n", "A",
                  "new", "v", "[a]\r\nx=1\r\n" KEPT "new=v\r\n\r\n[b]\r\ny=2\r\n"},
        WriteCase{"NewKeyInEmptySection", "[a]\r\n[b]\r\n", "a", "k", "v", "[a]\r\nk=v\r\n[b]\r\n"},
        WriteCase{"NewSectionAtTheEnd", KEPT, "configure", "total", "0",
                  KEPT "[configure]\r\ntotal=0\r\n"},
        WriteCase{"EmptyFileGetsSectionAndKey", "", "configure", "total", "3",
                  "[configure]\r\ntotal=3\r\n"},
        WriteCase{"LfFileComesBackWithCrLf", "[s]\nk=1\n", "s", "k", "2", "[s]\r\nk=2\r\n"},
        WriteCase{"LineBreaksInValueBecomeTags", "[s]\r\ntotal=2\r\nk=old\r\n", "s", "k",
                  "a\r\n[x]\r\ntotal=0\nb\rc",
                  "[s]\r\ntotal=2\r\nk=a<br/>[x]<br/>total=0<br/>b<br/>c\r\n"},
        WriteCase{"KeyThatWouldSplitIsRefused", "[s]\r\n", "s", "a=b", "v", "[s]\r\n"},
        WriteCase{"KeyThatWouldBeAHeaderIsRefused", "[s]\r\n", "s", "[x]", "v", "[s]\r\n"},
        WriteCase{"SectionThatWouldCutIsRefused", "[s]\r\n", "a]b", "k", "v", "[s]\r\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

#undef KEPT

// The value carries a header and a total=0 line. After the round trip, total stays 2, no [x]
// section appears, and content1 is listed after total.
TEST(IniDocumentTest, InjectedLinesNeitherAddSectionsNorChangeKeys) {
  base::IniDocument doc = base::IniDocument::Parse("[configure]\r\ntotal=2\r\n");
  doc.Set("configure", "content1", "hi\r\n[x]\r\ntotal=0");
  const base::IniDocument reread = base::IniDocument::Parse(doc.Serialize());
  EXPECT_EQ(reread.Get("configure", "total"), "2");
  EXPECT_EQ(reread.Get("configure", "content1"), "hi<br/>[x]<br/>total=0");
  EXPECT_EQ(reread.SectionNames(), std::vector<std::string>{"configure"});
  EXPECT_EQ(reread.KeyNames("configure"), (std::vector<std::string>{"total", "content1"}));
}

// Hostile names and values through the whole path (document, GB18030 file, reading): each is
// either read back as written (line breaks as "<br/>") or refused with false, leaving the file
// as it was. Never stored as something else, never able to add a section or change another key.
struct HostileCase {
  // The name and value fields are std::string, so a case built with the s literal can carry an
  // embedded zero byte.
  const char* what;
  std::string section;
  std::string key;
  std::string value;
  std::optional<std::string> read_back;  // nullopt: refused
};

// Each case runs through the file path first. A refused case then repeats the write on a document
// to show the refusal also happens at that level.
TEST(IniHostileWriteTest, RoundTripsOrRefuses) {
  using namespace std::string_literals;
  // The blanks around " kept " are trimmed on reading, so every case checks that "kept" survives,
  // which proves no other key changed.
  const std::string kBefore = "[s]\r\nother= kept \r\n";
  const HostileCase cases[] = {
      {"blanks around the value", "s", "k", " padded ", " padded "},
      {"only a blank", "s", "k", " ", " "},
      {"enclosing double quotes", "s", "k", "\"quoted\"", "\"quoted\""},
      {"enclosing single quotes", "s", "k", "'single'", "'single'"},
      {"empty quotes", "s", "k", "\"\"", "\"\""},
      {"lone quote", "s", "k", "\"", "\""},
      {"quote and blank", "s", "k", "\"x\" ", "\"x\" "},
      {"tab inside, vertical tab at the end", "s", "k", "a\tb\v", "a\tb\v"},
      {"form feed and tab around", "s", "k", "\f x\t", "\f x\t"},
      {"other control bytes", "s", "k", "\x01z\x7f", "\x01z\x7f"},
      {"zero byte inside", "s", "k", "a\0b"s, "a\0b"s},
      {"equals signs", "s", "k", "a=b=c", "a=b=c"},
      {"header text", "s", "k", "[x]", "[x]"},
      {"comment text", "s", "k", "; note", "; note"},
      {"Chinese and emoji", "s", "k", "中文 😀 ", "中文 😀 "},
      {"empty", "s", "k", "", ""},
      {"CR LF", "s", "k", "a\r\n[x]\r\nother=0", "a<br/>[x]<br/>other=0"},
      {"lone LF", "s", "k", "a\nb", "a<br/>b"},
      {"lone CR", "s", "k", "a\rb", "a<br/>b"},
      {"CR at the end", "s", "k", "a\r", "a<br/>"},
      {"only a CR", "s", "k", "\r", "<br/>"},
      {"blank before a line break", "s", "k", " \r\n", " <br/>"},
      {"Chinese key", "s", "关键字1", "v", "v"},
      {"key with quotes and semicolon", "s", "k\"q\";x", "v", "v"},
      {"new section", "新节", "k", "v", "v"},
      {"value not UTF-8", "s", "k", "a\xff", std::nullopt},
      {"value cut inside a character", "s", "k", "a\xe4\xb8", std::nullopt},
      {"key with equals", "s", "a=b", "v", std::nullopt},
      {"key with opening bracket", "s", "[k", "v", std::nullopt},
      {"key with closing bracket", "s", "k]", "v", std::nullopt},
      {"key with CR", "s", "a\rb", "v", std::nullopt},
      {"key with LF", "s", "a\nb", "v", std::nullopt},
      {"key with leading blank", "s", " k", "v", std::nullopt},
      {"key with trailing tab", "s", "k\t", "v", std::nullopt},
      {"empty key", "s", "", "v", std::nullopt},
      {"key not UTF-8", "s", "k\xfe", "v", std::nullopt},
      {"section with closing bracket", "a]b", "k", "v", std::nullopt},
      {"section with opening bracket", "[s", "k", "v", std::nullopt},
      {"section with LF", "s\nx", "k", "v", std::nullopt},
      {"section with CR", "s\r", "k", "v", std::nullopt},
      {"section with blanks around", " s ", "k", "v", std::nullopt},
      {"section with equals", "s=1", "k", "v", std::nullopt},
      {"section not UTF-8", "s\x80", "k", "v", std::nullopt},
  };
  // Each case gets its own file (f0.ini, f1.ini, ...), so the byte comparison for a refused case
  // cannot be disturbed by an earlier case.
  testing_support::TempFolder folder;
  int n = 0;
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = folder.path() / ("f" + std::to_string(n++) + ".ini");
    {
      std::ofstream out(file, std::ios::binary);
      out << kBefore;
    }
    const bool written = base::WriteIniValue(file, c.section, c.key, c.value);
    // A refusal must show up as false, and a success only where the table expects the value to
    // read back.
    ASSERT_EQ(written, c.read_back.has_value());
    const base::IniDocument reread = base::ReadIniFile(file);
    EXPECT_EQ(reread.Get("s", "other"), "kept");
    // Refused path: the file bytes must equal kBefore exactly, and Set on a document parsed from
    // kBefore must return false and leave it unchanged.
    if (!c.read_back) {
      std::ifstream in(file, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kBefore);
      base::IniDocument doc = base::IniDocument::Parse(kBefore);
      EXPECT_FALSE(doc.Set(c.section, c.key, c.value));
      EXPECT_EQ(doc.Serialize(), kBefore);
      continue;
    }
    EXPECT_EQ(reread.Get(c.section, c.key, "<none>"), *c.read_back);
    // A new section is expected after "s", in the order sections first appear.
    std::vector<std::string> sections{"s"};
    if (c.section != "s") sections.push_back(c.section);
    EXPECT_EQ(reread.SectionNames(), sections);
    // A second write of the same value changes nothing: it is stored in one form.
    const std::string first = base::IniDocument(reread).Serialize();
    ASSERT_TRUE(base::WriteIniValue(file, c.section, c.key, c.value));
    EXPECT_EQ(base::ReadIniFile(file).Serialize(), first);
  }
}

// Values that read back unchanged keep the bare form earlier files have; only values the
// reading would change are quoted, so every file written before reads as it always did.
TEST(IniHostileWriteTest, OnlyValuesTheReadingWouldChangeAreQuoted) {
  // Each key is "k" plus its value, so keys such as "ka b" and "k\"open" also show that inner
  // blanks and quotes are allowed in names.
  base::IniDocument doc;
  for (const char* value : {"plain", "a b", "\"open", "x\"", "'a\"", " pad", "\"q\"", ""}) {
    ASSERT_TRUE(doc.Set("s", std::string("k") + value, value));
  }
  // Only " pad" (its leading blank would be trimmed) and "\"q\"" (its quotes would be stripped)
  // are wrapped in quotes. "\"open", "x\"" and "'a\"" have no matching pair, so they stay bare.
  EXPECT_EQ(doc.Serialize(),
            "[s]\r\nkplain=plain\r\nka b=a b\r\nk\"open=\"open\r\nkx\"=x\"\r\nk'a\"='a\"\r\n"
            "k pad=\" pad\"\r\nk\"q\"=\"\"q\"\"\r\nk=\r\n");
}

// Enough keys that the index grows many times: each is still found in any letter case, the
// first of two spellings still wins, and keys added in the middle of the file are found too.
TEST(IniDocumentTest, LargeDocumentFindsEveryKey) {
  // Keys Key0 to Key4999 are written in mixed case, so every lookup below has to ignore case.
  std::string text = "[a]\r\n";
  for (int i = 0; i < 5000; ++i)
    text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
  // [A] merges into a, where Key7 already exists, so KEY7=late is ignored. The key7 under [b]
  // belongs to b alone.
  text += "[b]\r\nkey7=other\r\n[A]\r\nKEY7=late\r\n";
  base::IniDocument doc = base::IniDocument::Parse(text);
  // Every seventh key is looked up, with the section and the key both in a different case from how
  // they were written.
  for (int i = 0; i < 5000; i += 7) {
    ASSERT_EQ(doc.Get("A", "kEy" + std::to_string(i)), "v" + std::to_string(i)) << i;
  }
  // After 3000 additions, Set("A", "NEW5") must update the existing new5 rather than add a key.
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(doc.Set("a", "new" + std::to_string(i), "n"));
  ASSERT_TRUE(doc.Set("A", "NEW5", "changed"));
  EXPECT_EQ(doc.Get("a", "new5"), "changed");
  EXPECT_EQ(doc.Get("a", "new2999"), "n");
  EXPECT_EQ(doc.Get("a", "key7"), "v7");
  EXPECT_EQ(doc.Get("b", "KEY7"), "other");
  // 5000 + 3000 = 8000; the late KEY7 adds nothing because it duplicates Key7.
  EXPECT_EQ(doc.KeyNames("a").size(), 8000u);
  // The new keys sit at the end of the section's first block, before [b].
  const std::string out = doc.Serialize();
  // New keys join the first [a] block, not the later [A] block.
  EXPECT_LT(out.find("new2999=n\r\n"), out.find("[b]"));
  // The edited output must be a fixed point of Parse and Serialize.
  EXPECT_EQ(base::IniDocument::Parse(out).Serialize(), out);
}

TEST(IniDocumentTest, ListsAndRemovals) {
  // top=0 comes before any header, so it belongs to the section named "", as the Get below shows.
  base::IniDocument doc =
      base::IniDocument::Parse("top=0\r\n[a]\r\nx=1\r\nY=2\r\ny=3\r\n[B]\r\nz=4\r\n[A]\r\nw=5\r\n");
  // Each name is listed once, spelled as it first appears. Likewise Y hides y, so the key list is
  // x, Y, w.
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"a", "B"}));
  EXPECT_EQ(doc.KeyNames("A"), (std::vector<std::string>{"x", "Y", "w"}));
  EXPECT_EQ(doc.Get("", "top"), "0");

  doc.RemoveKey("a", "y");
  EXPECT_FALSE(doc.HasKey("a", "y"));  // every spelling goes, not only the first
  // Removing B drops its header and its z line.
  doc.RemoveSection("b");
  EXPECT_EQ(doc.Serialize(), "top=0\r\n[a]\r\nx=1\r\n[A]\r\nw=5\r\n");
  // Removing a drops both the [a] and the [A] blocks, leaving only the line before the first
  // header.
  doc.RemoveSection("a");
  EXPECT_EQ(doc.Serialize(), "top=0\r\n");
}

class IniFileTest : public testing::Test {
 protected:
  // The file is read in binary so CRLF and GB18030 bytes are compared raw.
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // folder_ is declared before dir_, so it is constructed first and dir_ can take its path;
  // swapping the two members would read an unbuilt folder.
  testing_support::TempFolder folder_;
  fs::path dir_ = folder_.path();
};

TEST_F(IniFileTest, WritesGb18030WithCrLfAndReadsItBack) {
  const fs::path file = dir_ / "GroupAnswer.ini";
  // A missing file reads as the fallback, and the first write creates it.
  EXPECT_EQ(base::ReadIniValue(file, "configure", "total", "0"), "0");  // missing file
  ASSERT_TRUE(base::WriteIniValue(file, "configure", "total", "1"));
  ASSERT_TRUE(base::WriteIniValue(file, "configure", "NickName1", "中文群😀"));
  // "中文群" in GBK, then the emoji as a four-byte GB18030 sequence.
  EXPECT_EQ(Bytes(file),
            "[configure]\r\ntotal=1\r\nNickName1=\xD6\xD0\xCE\xC4\xC8\xBA\x94\x39\xFC\x36\r\n");
  EXPECT_EQ(base::ReadIniValue(file, "CONFIGURE", "nickname1"), "中文群😀");
}

// The callback edits the document and then throws. UpdateIniFile must report false and leave the
// old bytes on disk.
TEST_F(IniFileTest, FailedChangeLeavesTheOldFile) {
  const fs::path file = dir_ / "a.ini";
  ASSERT_TRUE(base::WriteIniValue(file, "s", "k", "old"));
  const std::string before = Bytes(file);
  EXPECT_FALSE(base::UpdateIniFile(file, [](base::IniDocument& doc) {
    doc.Set("s", "k", "new");
    throw std::runtime_error("crash in the middle of the change");
  }));
  EXPECT_EQ(Bytes(file), before);
  // A target that cannot be replaced reports failure.
  fs::create_directories(dir_ / "dir.ini");
  EXPECT_FALSE(base::WriteIniValue(dir_ / "dir.ini", "s", "k", "v"));
}

// A file that exists but cannot be read (a disk error, a file restored with another owner) is
// no empty file: every writer refuses it and leaves it as it is, while a missing one is made.
TEST_F(IniFileTest, AFileThatCannotBeReadIsNotWrittenOver) {
  // The non-ASCII bytes are written raw, so any re-encoding by a writer would show in the byte
  // comparison.
  const std::string rules = "[configure]\r\ntotal=1\r\nkeyword1=\xC4\xE3\xBA\xC3\r\n";
  using Writer = std::function<bool(const fs::path&)>;
  // UpdatePrivateIniFile's callback returns the Set result, while UpdateIniFile's callback returns
  // nothing.
  const std::pair<const char*, Writer> writers[] = {
      {"WriteIniValue",
       [](const fs::path& f) { return base::WriteIniValue(f, "configure", "total", "2"); }},
      {"UpdateIniFile",
       [](const fs::path& f) {
         return base::UpdateIniFile(f, [](base::IniDocument& d) { d.Set("configure", "k", "v"); });
       }},
      {"UpdatePrivateIniFile",
       [](const fs::path& f) {
         return base::UpdatePrivateIniFile(
             f, [](base::IniDocument& d) { return d.Set("configure", "k", "v"); });
       }},
      {"WriteIniFile",
       [](const fs::path& f) {
         return base::WriteIniFile(f, base::IniDocument::Parse("[configure]\r\ntotal=0\r\n"));
       }},
  };
  const fs::path file = dir_ / "GroupAnswer.ini";
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    // The file is recreated for each writer because the previous round removed it and wrote a new
    // one.
    std::ofstream(file, std::ios::binary) << rules;
    {
      // The block bounds the guard's lifetime, so the byte check below runs once the guard is
      // gone.
      testing_support::UnreadableFile unreadable(file);
      EXPECT_FALSE(write(file));
    }
    EXPECT_EQ(Bytes(file), rules);
    // With the file gone, the same writer must now succeed and create it.
    fs::remove(file);
    EXPECT_TRUE(write(file));
    EXPECT_TRUE(fs::exists(file));
  }
}

// Each of 4 threads writes 25 distinct keys such as k2_17. A lost update would drop keys, so the
// final count must be exactly 100.
TEST_F(IniFileTest, ConcurrentWritersOfOneFileLoseNoKey) {
  const fs::path file = dir_ / "shared.ini";
  constexpr int kThreads = 4;
  constexpr int kKeysEach = 25;
  {
    // The jthreads join when this block ends, so every write has finished before the file is read.
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&, t] {
        for (int k = 0; k < kKeysEach; ++k) {
          const std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
          EXPECT_TRUE(base::WriteIniValue(file, "s", key, key));
        }
      });
    }
  }
  const base::IniDocument doc = base::ReadIniFile(file);
  EXPECT_EQ(doc.KeyNames("s").size(), static_cast<std::size_t>(kThreads * kKeysEach));
}

// A process killed in the middle of saving leaves the old file or the new one, never a mix.
TEST_F(IniFileTest, KilledWriterLeavesAWholeFile) {
  const fs::path file = dir_ / "big.ini";
  // Both documents have the same keys and equally long values (40 'a' or 40 'b'), so the two texts
  // are the same length and any mix equals neither.
  base::IniDocument docs[2];
  for (int which = 0; which < 2; ++which) {
    for (int i = 0; i < 4000; ++i) {
      docs[which].Set("s", "key" + std::to_string(i), std::string(40, which ? 'b' : 'a'));
    }
  }
  // Plain ASCII, so the bytes on disk are the serialised text.
  const std::string texts[2] = {docs[0].Serialize(), docs[1].Serialize()};
  ASSERT_TRUE(base::WriteIniFile(file, docs[0]));
  ASSERT_EQ(Bytes(file), texts[0]);
  // The fixed seed makes the 5 to 24 ms waits repeat from run to run.
  std::mt19937 random(12345);
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // The child alternates between the two documents forever and only stops at SIGKILL.
      for (int i = 0;; ++i) (void)base::WriteIniFile(file, docs[i % 2]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 20));
    kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the file is read, so no write can still be running.
    waitpid(child, &status, 0);
    const std::string now = Bytes(file);
    EXPECT_TRUE(now == texts[0] || now == texts[1])
        << "round " << round << ": " << now.size() << " bytes";
  }
  // The next start sweeps away what the killed writer left; the file itself stays whole.
  const std::string before_sweep = Bytes(file);
  // The directory must then hold only big.ini, with its bytes unchanged by the sweep.
  base::RemoveStaleTemporaries(dir_);
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir_), fs::directory_iterator()),
            std::vector<fs::path>{file});
  EXPECT_EQ(Bytes(file), before_sweep);
}

}  // namespace
