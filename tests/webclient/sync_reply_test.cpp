/*
 * Checks the sync reply readers against each other: whatever ReadSyncReplyQuickly accepts must
 * read exactly as ReadSyncReplyWithJsonObject reads it, and ReadSyncReply must give a message list
 * just when one is there. A parameterised table pins, reply by reply, whether the quick reader
 * should vouch and whether a list is found. A second test feeds one SyncReplyData through a run of
 * differing replies to show that nothing carries over from one read to the next. A third damages a
 * service-shaped reply at random and repeats the agreement check thousands of times.
 */
#include "webclient/sync_reply.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/fake_wechat_sync.h"

namespace {

namespace fake = testing_support::fake_sync;

// Ties the six compared fields into a tuple of references, so that == compares them member by
// member in this order. No other member of ReceivedMessage enters any comparison in these tests.
auto Fields(const webclient::ReceivedMessage& m) {
  return std::tie(m.FromUserName, m.ToUserName, m.MsgType, m.Content, m.CreateTime, m.MsgId);
}

// The quick reader is only a shortcut: whatever it reads, the JsonObject reads the same.
void ExpectSameAsJsonObject(const std::string& reply, const std::string& what) {
  const auto quick = webclient::ReadSyncReplyQuickly(reply);
  // A refusal by the quick reader is always allowed, so there is nothing to compare. Whether it
  // should have refused is checked by the table, not here.
  if (!quick) return;
  const auto slow = webclient::ReadSyncReplyWithJsonObject(reply);
  // ASSERT_TRUE returns from this void helper at once, so the comparisons below never dereference
  // an empty optional.
  ASSERT_TRUE(slow.has_value()) << what << "\n" << reply;
  EXPECT_EQ(quick->sync_key, slow->sync_key) << what << "\n" << reply;
  // The size is asserted rather than expected so that the loop below never indexes past the
  // shorter list.
  ASSERT_EQ(quick->messages.size(), slow->messages.size()) << what << "\n" << reply;
  for (std::size_t i = 0; i < quick->messages.size(); ++i)
    EXPECT_TRUE(Fields(quick->messages[i]) == Fields(slow->messages[i])) << what << "\n" << reply;
}

// Two messages. The first has a quote, a tab, a backslash, a character outside the basic plane and
// a line break, so the written reply holds escapes that both readers must undo. The second is type
// 37 with entity-escaped markup and a MsgId.
std::string ServiceReply() {
  return fake::WebwxsyncText(
      std::vector<fake::SyncMessage>{{.FromUserName = "@@g",
                                      .ToUserName = "@me",
                                      .MsgType = 1,
                                      .Content = "@m:<br/>\"引号\"\t\\ 😀 \n第二行"},
                                     {.FromUserName = "fmessage",
                                      .ToUserName = "@me",
                                      .MsgType = 37,
                                      .Content = "&lt;msg fromusername=\"wxid\"/&gt;",
                                      .MsgId = "1"}},
      {{1, 655}, {2, 656}, {1000, 1480}});
}

// The name doubles as the gtest parameter name through the lambda at the end of the table, so it
// must stay letters and digits only and be unique.
struct ReadCase {
  std::string name;
  std::string reply;
  bool quick;  // the quick reader vouches for it
  bool list;   // a message list is there
};

class SyncReplyTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SyncReplyTest, QuickReaderAgreesOrStandsAside) {
  const ReadCase& c = GetParam();
  // The quick reader must accept exactly the cases marked quick, no more and no fewer.
  EXPECT_EQ(webclient::ReadSyncReplyQuickly(c.reply).has_value(), c.quick);
  // ReadSyncReply may succeed where the quick reader stood aside, for example FloatTime. It fails
  // only when there is no list array or the text is no valid JSON.
  EXPECT_EQ(webclient::ReadSyncReply(c.reply).has_value(), c.list);
  ExpectSameAsJsonObject(c.reply, c.name);
}

// Worked bounds: -(300 nines) is about -1e300 and still within doubles, so it is read. 1 followed
// by 400 zeros is 1e400, past the largest double near 1.8e308, so the whole reply is refused.
// Likewise 300 nested brackets are read, though not quickly, while 100000 are refused outright. A
// raw line feed or control byte inside a string breaks the reply. Bad UTF-8 and a lone surrogate
// only turn the quick reader away.
INSTANTIATE_TEST_SUITE_P(
    Table, SyncReplyTest,
    ::testing::Values(
        ReadCase{"ServiceLayout", ServiceReply(), true, true},
        ReadCase{"EscapesAndSurrogates",
                 R"({"AddMsgList":[{"Content":"\u0041\u4e2d\ud83d\ude00\/\b\f\r\u0000x",)"
                 R"("MsgType":49,"CreateTime":null,"Other":[1.5e3,true,{"a":[]}]}],)"
                 R"("SyncKey":{"Count":1,"List":[{"Key":1,"Val":"x"},{"Val":2}]}})",
                 true, true},
        ReadCase{"EscapedNames", R"({"\u0041ddMsgList":[{"Msg\u0054ype":3,"Content":"\u4e2d"}]})",
                 true, true},
        ReadCase{"NoKeys", R"({"AddMsgList":[]})", true, true},
        ReadCase{"NullKeys", R"({"SyncKey":null,"AddMsgList":[{}]})", true, true},
        ReadCase{"FloatTime", R"({"AddMsgList":[{"CreateTime":1.5}]})", false, true},
        ReadCase{"NegativeType", R"({"AddMsgList":[{"MsgType":-1}]})", false, true},
        ReadCase{"LongNumber", R"({"AddMsgList":[{"MsgId":1234567890123456789012}]})", false, true},
        // Whole numbers of any length up to the largest double are read; beyond it they are no
        // number at all.
        ReadCase{"LongWholeNumberElsewhere",
                 "{\"X\":-" + std::string(300, '9') + ",\"AddMsgList\":[]}", true, true},
        ReadCase{"WholeNumberBeyondDoubles",
                 "{\"X\":1" + std::string(400, '0') + ",\"AddMsgList\":[]}", false, false},
        ReadCase{"ObjectContent", R"({"AddMsgList":[{"Content":{"a":1}}]})", false, true},
        ReadCase{"RepeatedMember", R"({"AddMsgList":[{"MsgType":1,"MsgType":3}]})", false, true},
        ReadCase{"RepeatedList", R"({"AddMsgList":[],"AddMsgList":[{"MsgType":3}]})", false, true},
        ReadCase{"ElementNoObject", R"({"AddMsgList":[1]})", false, true},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF{\"AddMsgList\":[]}", false, true},
        ReadCase{"NoList", R"({"BaseResponse":{"Ret":1101}})", false, false},
        ReadCase{"ListNoArray", R"({"AddMsgList":{}})", false, false},
        ReadCase{"LoneSurrogate", R"({"AddMsgList":[{"Content":"\ud83d"}]})", false, true},
        ReadCase{"BadUtf8", "{\"AddMsgList\":[{\"Content\":\"\xC0\xAF\"}]}", false, true},
        ReadCase{"RawLineFeedInString", "{\"AddMsgList\":[{\"Content\":\"a\nb\"}]}", false, false},
        ReadCase{"LongStrings",
                 R"({"AddMsgList":[{"Content":"abcdefghijklmnopqrstuvwxyz0123456789\"quoted\")"
                 R"( and more plain words after it, \\ then 中文 then ascii again......"}]})",
                 true, true},
        ReadCase{"RawControlInALongString",
                 "{\"AddMsgList\":[{\"Content\":\"abcdefghijklmnopq\x01rstuvwxyz0123\"}]}", false,
                 false},
        ReadCase{"TrailingText", R"({"AddMsgList":[]} x)", false, false},
        ReadCase{"CutOff", ServiceReply().substr(0, 300), false, false},
        ReadCase{"Html", "<html>502 Bad Gateway</html>", false, false},
        ReadCase{"DeepNesting",
                 "{\"X\":" + std::string(300, '[') + std::string(300, ']') + ",\"AddMsgList\":[]}",
                 false, true},
        // Past the fixed depth the reply is damaged: refused, not walked.
        ReadCase{"NestingPastTheLimit",
                 "{\"X\":" + std::string(100000, '[') + std::string(100000, ']') +
                     ",\"AddMsgList\":[]}",
                 false, false}),
    [](const auto& info) { return info.param.name; });

// The loop reads every reply into the same storage: what a reply leaves is exactly what a fresh
// read of it gives, whatever the reply before held and whichever way it was read.
TEST(SyncReplyReuseTest, EachReplyReadsAsIfFresh) {
  // The empty SyncKey list keeps this reply on the quick path. The fallback reply carries a
  // fractional CreateTime, which the quick reader refuses, so it takes the JsonObject path.
  const std::string quick_one = R"({"AddMsgList":[{"MsgType":3}],"SyncKey":{"List":[]}})";
  const std::string fallback = R"({"AddMsgList":[{"CreateTime":1.5},{"Content":"x"}]})";
  // The order alternates paths and sizes: two messages, then one, then a failure, so any message
  // or key left over from an earlier read would show up as a mismatch.
  const std::vector<std::string> replies = {ServiceReply(), quick_one,          ServiceReply(),
                                            fallback,       "<html>502</html>", quick_one};
  // One SyncReplyData is reused across every iteration, just as the loop reuses it.
  webclient::SyncReplyData data;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    const bool read = webclient::ReadSyncReply(replies[i], data);
    const auto fresh = webclient::ReadSyncReply(replies[i]);
    ASSERT_EQ(read, fresh.has_value()) << i;
    // A failed read must leave the storage equal to a default SyncReplyData, not holding the
    // previous reply. The html reply at index 4 checks this right after the two-message service
    // reply.
    const webclient::SyncReplyData expected = fresh.value_or(webclient::SyncReplyData{});
    EXPECT_EQ(data.sync_key, expected.sync_key) << i;
    ASSERT_EQ(data.messages.size(), expected.messages.size()) << i;
    for (std::size_t m = 0; m < data.messages.size(); ++m)
      EXPECT_TRUE(Fields(data.messages[m]) == Fields(expected.messages[m])) << i << " " << m;
  }
}

// Random damage to a reply in the service's layout: whatever the quick reader still accepts,
// the JsonObject reads the same way.
TEST(SyncReplyFuzzTest, DamagedRepliesNeverDisagree) {
  // Only the service layout is damaged, so most rounds stay close enough to valid that the quick
  // reader still accepts some of them.
  const std::string base = ServiceReply();
  // The alphabet covers JSON punctuation, escape and number characters, the letters of true, false
  // and null, whitespace, and a few non-ASCII bytes. Those bytes are inserted one at a time, so
  // they mostly leave broken UTF-8.
  const std::string alphabet = "{}[]\":,\\u0123456789abcdefE.-+ \ntrufalsn\xC3\xA4\xF0\x9F";
  // A fixed seed makes every round repeat exactly, so a failing round number can be rerun.
  std::mt19937 random(20161205);
  for (int round = 0; round < 3000; ++round) {
    std::string reply = base;
    // random() % 3 gives 0 to 2, so each round makes 1 to 3 edits.
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % reply.size();
      const char c = alphabet[random() % alphabet.size()];
      // Each edit replaces, inserts or erases a single byte, with equal odds.
      switch (random() % 3) {
        case 0:
          reply[at] = c;
          break;
        case 1:
          reply.insert(at, 1, c);
          break;
        default:
          reply.erase(at, 1);
      }
    }
    ExpectSameAsJsonObject(reply, "round " + std::to_string(round));
    // Stops at the first disagreement rather than repeating failures for the remaining rounds.
    if (HasFailure()) return;
  }
}

}  // namespace
