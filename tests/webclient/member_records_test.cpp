#include "webclient/member_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "base/ini_file.h"
#include "support/read_observer.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using webclient::MemberRecordEntry;

fs::path GoldenDir() { return QINGLAN_WEBCLIENT_GOLDEN_DIR; }

std::string Bytes(const fs::path& path) { return base::ReadFileBytes(path).value_or("<missing>"); }

MemberRecordEntry Member(std::string user, std::string nick = "nick") {
  MemberRecordEntry m;
  m.UserName = std::move(user);
  m.NickName = std::move(nick);
  m.Group = "@@g1";
  m.Sex = "男";
  m.Friends = "否";
  return m;
}

// The two members of the golden record.
std::vector<MemberRecordEntry> GoldenMembers() {
  MemberRecordEntry first{.DisplayName = "阿强",
                          .Alias = "aq01",
                          .Province = "广东深圳",
                          .Signature = "好好学习",
                          .UserName = "@m1",
                          .NickName = "强哥",
                          .Uin = "1234567",
                          .Group = "@@g1",
                          .Sex = "男",
                          .Friends = "否"};
  MemberRecordEntry second{.UserName = "@m2",
                           .NickName = "Bob😀",
                           .Uin = "7654321",
                           .Group = "@@g1",
                           .Sex = "女",
                           .Friends = "是"};
  return {first, second};
}

class MemberRecordsTest : public ::testing::Test {
 protected:
  MemberRecordsTest() : paths_(folder_.path()) { fs::create_directories(paths_.record_dir); }
  testing_support::TempFolder folder_;
  base::Paths paths_;
};

TEST_F(MemberRecordsTest, OnlyGroupUserNamesNameAFile) {
  struct Case {
    std::string name;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"@@9f3aB", true}, {"@a1", true},    {"@@@a1", false}, {"@@../x", false},
      {"@@a/b", false},  {"@@a.b", false}, {"@@", false},    {"", false},
      {"abc", false},    {"@@a b", false}, {"@@群", false},  {std::string("@@a\0b", 5), false},
  };
  for (const Case& c : cases) {
    const auto path = webclient::MemberRecordPath(paths_, c.name);
    EXPECT_EQ(path.has_value(), c.valid) << c.name;
    if (path) {
      EXPECT_EQ(*path, paths_.record_dir / (c.name + ".ini"));
    }
  }
}

TEST_F(MemberRecordsTest, AnInvalidGroupNameWritesNothingAnywhere) {
  fs::create_directories(paths_.data_dir / "x");
  for (const std::string group : {"@@../x", "@@../../x", "@@/tmp/x", "../x"}) {
    EXPECT_FALSE(webclient::StartMemberRecord(paths_, group));
    EXPECT_FALSE(webclient::AppendMemberRecord(paths_, group, Member("@m1")));
    EXPECT_FALSE(webclient::ReplaceMemberRecord(paths_, group, {Member("@m1")}));
    EXPECT_TRUE(webclient::ReadMemberRecord(paths_, group).empty());
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.path()))
    if (!entry.is_directory()) files.push_back(entry.path());
  EXPECT_TRUE(files.empty()) << files.front();
}

// A record that exists but cannot be read is no empty record: no writer puts its own members
// in the place of those it holds.
TEST_F(MemberRecordsTest, ARecordThatCannotBeReadIsNotWrittenOver) {
  const fs::path file = paths_.record_dir / "@@g1.ini";
  ASSERT_TRUE(webclient::ReplaceMemberRecord(paths_, "@@g1", GoldenMembers()));
  const std::string before = Bytes(file);
  const std::pair<const char*, std::function<bool()>> writers[] = {
      {"start", [this] { return webclient::StartMemberRecord(paths_, "@@g1"); }},
      {"append", [this] { return webclient::AppendMemberRecord(paths_, "@@g1", Member("@j")); }},
      {"replace",
       [this] { return webclient::ReplaceMemberRecord(paths_, "@@g1", {Member("@j")}); }},
      {"update",
       [this] {
         return webclient::UpdateMemberRecord(paths_, "@@g1",
                                              [](std::vector<MemberRecordEntry>& m) {
                                                m.clear();
                                                return true;
                                              });
       }},
  };
  for (const auto& [what, write] : writers) {
    {
      testing_support::UnreadableFile unreadable(file);
      EXPECT_FALSE(write()) << what;
    }
    EXPECT_EQ(Bytes(file), before) << what;
  }
}

TEST_F(MemberRecordsTest, TwoMembersGiveTheGoldenFile) {
  ASSERT_TRUE(webclient::StartMemberRecord(paths_, "@@g1"));
  for (const MemberRecordEntry& m : GoldenMembers())
    ASSERT_TRUE(webclient::AppendMemberRecord(paths_, "@@g1", m));
  EXPECT_EQ(Bytes(paths_.record_dir / "@@g1.ini"),
            Bytes(GoldenDir() / "member_record_two_members.ini"));
}

TEST_F(MemberRecordsTest, OneWriteOfManyIsTheSameAsOneByOne) {
  ASSERT_TRUE(webclient::StartMemberRecord(paths_, "@@g1"));
  ASSERT_TRUE(webclient::AppendMemberRecords(paths_, "@@g1", GoldenMembers()));
  EXPECT_EQ(Bytes(paths_.record_dir / "@@g1.ini"),
            Bytes(GoldenDir() / "member_record_two_members.ini"));
  ASSERT_TRUE(webclient::ReplaceMemberRecord(paths_, "@@g2", GoldenMembers()));
  EXPECT_EQ(Bytes(paths_.record_dir / "@@g2.ini"),
            Bytes(GoldenDir() / "member_record_two_members.ini"));
}

// The record writer keeps the profile writer's rules on files it did not write itself: existing
// keys rewritten in place, new keys after the section's last line, values kept on their line.
// (Files whose amount lies below their members' numbers or past what can be counted get numbers
// of their own: AppendToRecordTest.)
TEST_F(MemberRecordsTest, AppendsAsTheProfileWriterWouldOnAnyFile) {
  const std::vector<std::string> starts = {
      "",
      "[configure]\r\nTotal=0\r\n",
      "[Configuration]\r\nAMOUNT = 1\r\nnickname1=x\r\n\r\n[other]\r\nk=v\r\n",
      "[configuration]\r\namount=2\r\nUserName2=kept\r\n[configuration]\r\nOther=y\r\n",
      "; note\r\n[configure]\r\nTotal=0\r\n[configuration]\r\n\r\n",
      "[configuration]\r\namount=3\r\nNICKNAME3=old\r\n[x]\r\n[configuration]\r\nAmount=7\r\n",
      "[configuration]\r\nk=v\r\n[configuration]\r\namount=4\r\n",
  };
  MemberRecordEntry odd = Member("@m9", "line\r\nbreak\nand\rmore");
  odd.Signature = "  \"quoted\"  ";
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const fs::path ours = paths_.record_dir / ("@@s" + std::to_string(i) + ".ini");
    const fs::path oracle = paths_.record_dir / ("oracle" + std::to_string(i) + ".ini");
    ASSERT_TRUE(base::WriteGbkTextFileAtomically(ours, starts[i]));
    ASSERT_TRUE(
        webclient::AppendMemberRecords(paths_, "@@s" + std::to_string(i), {Member("@m1"), odd}));

    base::IniDocument doc = base::IniDocument::Parse(starts[i]);
    for (const MemberRecordEntry& m : {Member("@m1"), odd}) {
      const std::string n =
          std::to_string(std::atoi(doc.Get("configuration", "amount").c_str()) + 1);
      const std::vector<std::pair<std::string, std::string>> keys = {{"DisplayName", m.DisplayName},
                                                                     {"Alias", m.Alias},
                                                                     {"Province", m.Province},
                                                                     {"Signature", m.Signature},
                                                                     {"UserName", m.UserName},
                                                                     {"NickName", m.NickName},
                                                                     {"Uin", m.Uin},
                                                                     {"Group", m.Group},
                                                                     {"Sex", m.Sex},
                                                                     {"Friends", m.Friends}};
      for (const auto& [stem, value] : keys) doc.Set("configuration", stem + n, value);
      doc.Set("configuration", "amount", n);
    }
    ASSERT_TRUE(base::WriteIniFile(oracle, doc));
    EXPECT_EQ(Bytes(ours), Bytes(oracle)) << "start " << i;
  }
}

TEST_F(MemberRecordsTest, ReadsBackInFileOrder) {
  EXPECT_TRUE(webclient::ReadMemberRecord(paths_, "@@none").empty());
  ASSERT_TRUE(webclient::ReplaceMemberRecord(paths_, "@@g1", GoldenMembers()));
  const std::vector<MemberRecordEntry> read = webclient::ReadMemberRecord(paths_, "@@g1");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].DisplayName, "阿强");
  EXPECT_EQ(read[0].Province, "广东深圳");
  EXPECT_EQ(read[1].NickName, "Bob😀");
  EXPECT_EQ(read[1].Friends, "是");
}

// Damaged record files: the amount is a claim, the members read are those with keys present.
struct DamagedRecordCase {
  std::string name;
  std::string text;
  std::vector<std::string> user_names;
};

class DamagedRecordTest : public MemberRecordsTest,
                          public ::testing::WithParamInterface<DamagedRecordCase> {};

TEST_P(DamagedRecordTest, ReadsTheMembersPresent) {
  ASSERT_TRUE(base::WriteGbkTextFileAtomically(paths_.record_dir / "@@g1.ini", GetParam().text));
  std::vector<std::string> read;
  for (const MemberRecordEntry& m : webclient::ReadMemberRecord(paths_, "@@g1"))
    read.push_back(m.UserName);
  EXPECT_EQ(read, GetParam().user_names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRecordTest,
    ::testing::Values(
        DamagedRecordCase{"HugeAmount",
                          "[configuration]\r\nUserName1=@a\r\namount=999999999\r\n"
                          "UserName2=@b\r\n",
                          {"@a", "@b"}},
        DamagedRecordCase{"AmountPastTheLargestNumber",
                          "[configuration]\r\nUserName1=@a\r\namount=99999999999999999999\r\n",
                          {"@a"}},
        DamagedRecordCase{"HugeMemberNumber",
                          "[configuration]\r\nUserName1=@a\r\namount=999999999\r\n"
                          "NickName999999999=x\r\n",
                          {"@a", ""}},
        DamagedRecordCase{"AmountBelowTheMembers",
                          "[configuration]\r\nUserName1=@a\r\namount=1\r\nUserName2=@b\r\n",
                          {"@a"}},
        DamagedRecordCase{"SavedWithAByteOrderMark",
                          "\xEF\xBB\xBF[configuration]\r\nUserName1=@a\r\namount=1\r\n",
                          {"@a"}}),
    [](const auto& info) { return info.param.name; });

// Two writers appending to one group at once: every number from 1 to 100 is used exactly once
// and every member is kept.
TEST_F(MemberRecordsTest, ConcurrentAppendsNeverRepeatOrLoseANumber) {
  ASSERT_TRUE(webclient::StartMemberRecord(paths_, "@@g1"));
  auto writer = [this](const std::string& prefix) {
    for (int i = 0; i < 50; ++i)
      EXPECT_TRUE(
          webclient::AppendMemberRecord(paths_, "@@g1", Member(prefix + std::to_string(i))));
  };
  std::thread a(writer, "@a");
  std::thread b(writer, "@b");
  a.join();
  b.join();

  const base::IniDocument doc = base::ReadIniFile(paths_.record_dir / "@@g1.ini");
  EXPECT_EQ(doc.Get("configuration", "amount"), "100");
  std::set<std::string> users;
  for (int n = 1; n <= 100; ++n) {
    const std::string user = doc.Get("configuration", "UserName" + std::to_string(n));
    EXPECT_FALSE(user.empty()) << n;
    users.insert(user);
  }
  EXPECT_EQ(users.size(), 100u);
  EXPECT_FALSE(doc.HasKey("configuration", "UserName101"));
  // No key written twice: two headers, Total, ten keys per member and amount.
  const std::string text = Bytes(paths_.record_dir / "@@g1.ini");
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 3u + 100u * 10 + 1);
}

}  // namespace

namespace {

// Appending to damaged or earlier records: the member appended reads back with every field, a
// member the record holds already is not appended again, and no member already there is lost.
struct AppendCase {
  std::string name;
  std::string text;  // the record before; empty: none
  std::vector<std::string> appended;
  std::vector<std::string> read;  // "user nick" of every member read back afterwards
};

class AppendToRecordTest : public MemberRecordsTest,
                           public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendToRecordTest, AppendedMembersReadBackOnce) {
  if (!GetParam().text.empty())
    ASSERT_TRUE(base::WriteGbkTextFileAtomically(paths_.record_dir / "@@g1.ini", GetParam().text));
  for (const std::string& user : GetParam().appended)
    ASSERT_TRUE(webclient::AppendMemberRecord(paths_, "@@g1", Member(user, "nick of " + user)));
  std::vector<std::string> read;
  for (const MemberRecordEntry& m : webclient::ReadMemberRecord(paths_, "@@g1"))
    read.push_back(m.UserName + " " + m.NickName);
  EXPECT_EQ(read, GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Records, AppendToRecordTest,
    ::testing::Values(
        AppendCase{"AmountPastTheLargestNumber",
                   "[configuration]\r\nUserName1=@a\r\nNickName1=A\r\n"
                   "amount=99999999999999999999\r\n",
                   {"@b"},
                   {"@a A", "@b nick of @b"}},
        AppendCase{"AmountJustBelowTheLargestNumber",
                   "[configuration]\r\nUserName1=@a\r\nNickName1=A\r\namount=999999999\r\n",
                   {"@b"},
                   {"@a A", "@b nick of @b"}},
        AppendCase{"UnreadableAmount",
                   "[configuration]\r\nUserName1=@a\r\nNickName1=A\r\namount=abc\r\n",
                   {"@b"},
                   {"@a A", "@b nick of @b"}},
        AppendCase{"MemberNumberPastTheLargestNumber",
                   "[configuration]\r\nUserName1=@a\r\nNickName1=A\r\namount=1\r\n"
                   "UserName99999999999=@z\r\n",
                   {"@b"},
                   {"@a A", "@b nick of @b"}},
        AppendCase{"AmountBelowTheMembers",
                   "[configuration]\r\nUserName1=@a\r\nNickName1=A\r\namount=1\r\n"
                   "UserName2=@s\r\nNickName2=S\r\n",
                   {"@b"},
                   {"@a A", "@s S", "@b nick of @b"}},
        AppendCase{
            "InvitedAgain", "", {"@a", "@b", "@a", "@b", "@a"}, {"@a nick of @a", "@b nick of @b"}},
        AppendCase{"RecordedAtTheStart",
                   "[configuration]\r\nUserName1=@a\r\nNickName1=A\r\namount=1\r\n",
                   {"@a"},
                   {"@a A"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MemberRecordsTest, OneWriteLeavesOutMembersNamedTwice) {
  ASSERT_TRUE(webclient::AppendMemberRecords(paths_, "@@g1", {Member("@a"), Member("@a")}));
  ASSERT_TRUE(webclient::AppendMemberRecords(paths_, "@@g1", {Member("@b"), Member("@a")}));
  std::vector<std::string> read;
  for (const MemberRecordEntry& m : webclient::ReadMemberRecord(paths_, "@@g1"))
    read.push_back(m.UserName);
  EXPECT_EQ(read, (std::vector<std::string>{"@a", "@b"}));
}

// The one form of names: decoded, emoji markup out, line breaks as the INI layer stores them.
TEST(MemberNameFormTest, NamesComeInOneForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"q\"u'o`te", "q\"u'o`te"},
      {"a/b\\c", "a/b\\c"},
      {"x\r\ny\nz\rw", "x<br/>y<br/>z<br/>w"},
      {"A<span class=\"emoji emoji1f604\"></span>B", "AB"},
      {" 两端空白 ", " 两端空白 "},
  };
  for (const auto& [name, form] : cases) EXPECT_EQ(webclient::MemberNameForm(name), form) << name;
}

// A name stored in the record reads back in the form a look-up compares.
TEST_F(MemberRecordsTest, NamesReadBackInTheirForm) {
  const std::vector<std::string> names = {"q\"u'o`te", "a/b\\c", "x\r\ny", " 两端 ", "\"引号\""};
  std::vector<MemberRecordEntry> members;
  for (std::size_t i = 0; i < names.size(); ++i)
    members.push_back(Member("@m" + std::to_string(i), webclient::MemberNameForm(names[i])));
  ASSERT_TRUE(webclient::AppendMemberRecords(paths_, "@@g1", members));
  const std::vector<MemberRecordEntry> read = webclient::ReadMemberRecord(paths_, "@@g1");
  ASSERT_EQ(read.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(read[i].NickName, webclient::MemberNameForm(names[i])) << names[i];
}

}  // namespace
