/*
 * Tests the two notice readers, ReadRenameNotice and ReadJoinNotice, with one table of cases each.
 * Every case pairs a notice text with the result it must give: a filled notice, or nullopt when
 * the text is not that kind. Each loop first compares whether a result came back, then compares
 * the fields one at a time. The cases cover names that hold quotes, the notices' own words or
 * full-width marks; the user's own notices; text after the closing words; and the escaped quotes
 * of a raw reply.
 */
#include "rules/system_notice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One row of the rename table: a label shown by SCOPED_TRACE, the notice text, and the expected
// reading.
struct RenameCase {
  const char* name;
  std::string text;
  std::optional<rules::RenameNotice> expected;
};

// The renamer's name is cut by the plain quotes, and the new name starts after it. So "“阿强”" stays
// whole, and a new name holding rename words is kept as text. A notice starting with 你 gives
// by_user with an empty renamer.
TEST(SystemNoticeTest, RenameNoticeNamesTheRenamer) {
  const RenameCase cases[] = {
      {"member", "\"张三\"修改群名为“读书会”", rules::RenameNotice{false, "张三", "读书会"}},
      {"user", "你修改群名为“读书会”", rules::RenameNotice{true, "", "读书会"}},
      {"name holding the words", "\"我 修改群名\"修改群名为“新”",
       rules::RenameNotice{false, "我 修改群名", "新"}},
      {"name holding a quote", "\"a\"b\"修改群名为“新”", rules::RenameNotice{false, "a\"b", "新"}},
      // The new name starts after the renamer's name: marks in it shift nothing.
      {"name in full-width marks", "\"“阿强”\"修改群名为“读书会”",
       rules::RenameNotice{false, "“阿强”", "读书会"}},
      {"new name holding the words", "\"张三\"修改群名为“\"李四\"修改群名为“x””",
       rules::RenameNotice{false, "张三", "\"李四\"修改群名为“x”"}},
      {"empty nick name", "\"\"修改群名为“新”", rules::RenameNotice{false, "", "新"}},
      {"empty new name", "\"张三\"修改群名为“”", rules::RenameNotice{false, "张三", ""}},
      {"unquoted renamer", "张三修改群名为“新”", std::nullopt},
      {"no new name", "\"张三\"修改群名", std::nullopt},
      {"escaped quotes of the raw reply", "\\\"张三\\\"修改群名为“新”", std::nullopt},
      {"join notice", "\"张三\"邀请\"李四\"加入了群聊", std::nullopt},
      // The new name closes a rename: the words of one in a name make no rename.
      {"join by a member named like a rename", "\"a\"修改群名为“b\"邀请\"成员1\"加入了群聊",
       std::nullopt},
      {"code-scan join of a member named like a rename",
       "\"a\"修改群名为“b”\"通过扫描\"成员3\"分享的二维码加入群聊", std::nullopt},
      {"red packet", "收到红包，请在手机上查看", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // ReadRenameNotice runs on the raw case text; nothing is trimmed or unescaped first.
    const std::optional<rules::RenameNotice> read = rules::ReadRenameNotice(c.text);
    EXPECT_EQ(read.has_value(), c.expected.has_value());
    // If either side is nullopt, the has_value check above has already judged the case, and its
    // fields cannot be read.
    if (!read || !c.expected) continue;
    EXPECT_EQ(read->by_user, c.expected->by_user);
    EXPECT_EQ(read->renamer, c.expected->renamer);
    EXPECT_EQ(read->new_name, c.expected->new_name);
  }
}

// One row of the join table, like RenameCase but holding a JoinNotice.
struct JoinCase {
  const char* name;
  std::string text;
  std::optional<rules::JoinNotice> expected;
};

// Invitees are split at the quote pairs, not at 、, so "甲、乙" stays one name. The text must end with
// 加入了群聊: "…加入了群聊，欢迎" gives nullopt.
TEST(SystemNoticeTest, JoinNoticeNamesInviterAndInvitees) {
  using Names = std::vector<std::string>;
  const JoinCase cases[] = {
      {"one", "\"张三\"邀请\"李四\"加入了群聊", rules::JoinNotice{false, "张三", Names{"李四"}}},
      {"two", "\"张三\"邀请\"李四\"、\"王五\"加入了群聊",
       rules::JoinNotice{false, "张三", Names{"李四", "王五"}}},
      {"user", "你邀请\"李四\"、\"王五\"加入了群聊",
       rules::JoinNotice{true, "", Names{"李四", "王五"}}},
      // Cut by the quotes, not by the words: names holding 邀请, 、 or blanks stay whole.
      {"names holding the words", "\"邀请达人\"邀请\"甲、乙\"、\"邀请 丙\"加入了群聊",
       rules::JoinNotice{false, "邀请达人", Names{"甲、乙", "邀请 丙"}}},
      {"invitee holding the closing words", "\"张三\"邀请\"\"加入了群聊\"加入了群聊",
       rules::JoinNotice{false, "张三", Names{"\"加入了群聊"}}},
      // The notice ends with its closing words: a text that goes on is some other notice
      // holding them.
      {"text after the notice", "\"张三\"邀请\"李四\"加入了群聊，欢迎", std::nullopt},
      {"rename to the words of a join", "\"成员3\"修改群名为“x\"邀请\"成员1\"加入了群聊”",
       std::nullopt},
      {"code-scan join of a member named like a join",
       "\"x\"邀请\"成员1\"加入了群聊\"通过扫描\"成员3\"分享的二维码加入群聊", std::nullopt},
      {"empty invitee", "\"张三\"邀请\"\"加入了群聊", rules::JoinNotice{false, "张三", Names{""}}},
      {"the user invited by someone", "\"张三\"邀请你加入了群聊", std::nullopt},
      {"joined by a code", "\"李四\"通过扫描\"张三\"分享的二维码加入群聊", std::nullopt},
      {"no closing words", "\"张三\"邀请\"李四\"", std::nullopt},
      {"no invitee quote", "\"张三\"邀请\"加入了群聊", std::nullopt},
      {"escaped quotes of the raw reply", "\\\"张三\\\"邀请\\\"李四\\\"加入了群聊", std::nullopt},
      {"rename notice", "\"张三\"修改群名为“读书会”", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<rules::JoinNotice> read = rules::ReadJoinNotice(c.text);
    EXPECT_EQ(read.has_value(), c.expected.has_value());
    // Invitees are compared as whole vectors, so their order must match the order in the notice.
    if (!read || !c.expected) continue;
    EXPECT_EQ(read->by_user, c.expected->by_user);
    EXPECT_EQ(read->inviter, c.expected->inviter);
    EXPECT_EQ(read->invitees, c.expected->invitees);
  }
}

}  // namespace
