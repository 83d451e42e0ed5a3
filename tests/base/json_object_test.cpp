/*
 * Tests base::JsonObject against a reply laid out like a service reply, and against bodies built
 * in code. Values are read by paths that mix dotted members and bracketed indexes. Values are
 * written back as compact text, with integers kept exact and bad UTF-8 replaced by U+FFFD. The
 * tests also cover which operations copy a value and which share the document, and how damaged
 * input and nesting past a fixed depth are refused without losing the rest of a reply.
 */
#include "base/json_object.h"

#include <gtest/gtest.h>

namespace {

using base::JsonObject;

// Shaped like a webwxinit / webwxsync reply: one member per line, no indentation.
constexpr const char* kReply =
    "{\n"
    "\"BaseResponse\": {\n\"Ret\": 0,\n\"ErrMsg\": \"\"\n},\n"
    "\"User\": {\n\"Uin\": 2890123456,\n\"UserName\": \"@abc123\",\n"
    "\"NickName\": \"青岚\",\n\"HeadImgUrl\": null\n},\n"
    "\"SyncKey\": {\n\"Count\": 2,\n\"List\": [{\n\"Key\": 1,\n\"Val\": 650\n},"
    " {\n\"Key\": 2,\n\"Val\": 651.0\n}]\n},\n"
    "\"AddMsgList\": [{\n\"MsgId\": \"9007199254740993\",\n\"NewMsgId\": 9007199254740993,\n"
    "\"Content\": \"say \\\"hi\\\"\\n\\u4f60\\u597d \\\\o/\",\n\"MsgType\": 1,\n"
    "\"Fraction\": 0.25\n}],\n"
    "\"ContinueFlag\": false,\n"
    "\"Empty\": {},\n"
    "\"Text\": \"abc\"\n"
    "}";

// One path into kReply with the answers expected from GetText, GetCount and GetType. In the cases,
// count is -2 when every step but the last resolves and the last is missing or null. It is 0 when
// an earlier step fails or the path is malformed, and 0 for scalars.
struct PathCase {
  const char* name;
  const char* path;
  const char* text;  // GetText
  int count;         // GetCount
  int type;          // GetType
};

class JsonPathTest : public testing::TestWithParam<PathCase> {};

// Each case parses kReply afresh, so no case sees changes from another.
TEST_P(JsonPathTest, ReadsByPath) {
  const PathCase& c = GetParam();
  JsonObject json;
  ASSERT_TRUE(json.Parse(kReply));
  EXPECT_EQ(json.GetText(c.path), c.text);
  EXPECT_EQ(json.GetCount(c.path), c.count);
  EXPECT_EQ(json.GetType(c.path), c.type);
}

// Uin 2890123456 is above 2147483647, so it must not pass through a 32-bit int. NewMsgId
// 9007199254740993 is 2^53+1, which a double cannot hold, so its exact text shows that integers
// keep their digits. The stored 651.0 comes back as "651".
INSTANTIATE_TEST_SUITE_P(
    ServiceReply, JsonPathTest,
    testing::Values(
        PathCase{"NestedString", "User.UserName", "@abc123", 0, JsonObject::kString},
        PathCase{"ChineseText", "User.NickName", "青岚", 0, JsonObject::kString},
        PathCase{"IntegerAbove32Bits", "User.Uin", "2890123456", 0, JsonObject::kNumber},
        PathCase{"ArrayCount", "SyncKey.List", R"([{"Key":1,"Val":650},{"Key":2,"Val":651}])", 2,
                 JsonObject::kArray},
        PathCase{"ObjectCount", "SyncKey",
                 R"({"Count":2,"List":[{"Key":1,"Val":650},{"Key":2,"Val":651}]})", 2,
                 JsonObject::kObject},
        PathCase{"IndexThenMember", "SyncKey.List[0].Key", "1", 0, JsonObject::kNumber},
        PathCase{"IntegralFloatPrintsWithoutFraction", "SyncKey.List[1].Val", "651", 0,
                 JsonObject::kNumber},
        PathCase{"Fraction", "AddMsgList[0].Fraction", "0.25", 0, JsonObject::kNumber},
        PathCase{"IntegerAbove2To53StaysExact", "AddMsgList[0].NewMsgId", "9007199254740993", 0,
                 JsonObject::kNumber},
        PathCase{"EscapedTextDecoded", "AddMsgList[0].Content", "say \"hi\"\n你好 \\o/", 0,
                 JsonObject::kString},
        PathCase{"TruthValue", "ContinueFlag", "false", 0, JsonObject::kOther},
        PathCase{"EmptyObject", "Empty", "{}", 0, JsonObject::kObject},
        PathCase{"NullMember", "User.HeadImgUrl", "", -2, JsonObject::kNullOrMissing},
        PathCase{"MissingLastMember", "User.Missing", "", -2, JsonObject::kNullOrMissing},
        PathCase{"MissingMember", "Nothing", "", -2, JsonObject::kNullOrMissing},
        PathCase{"MissingEarlierMember", "Nothing.Below", "", 0, JsonObject::kNullOrMissing},
        PathCase{"NullEarlierMember", "User.HeadImgUrl.x", "", 0, JsonObject::kNullOrMissing},
        PathCase{"IndexPastTheEnd", "AddMsgList[5]", "", -2, JsonObject::kNullOrMissing},
        PathCase{"MemberOfAString", "Text.length2", "", -2, JsonObject::kNullOrMissing},
        PathCase{"BadIndex", "AddMsgList[x]", "", 0, JsonObject::kNullOrMissing},
        PathCase{"StrayDot", "User..UserName", "", 0, JsonObject::kNullOrMissing}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Only GetText, GetCount and GetMember accept a path that starts with an index. GetCount("")
// counts the root array's two items.
TEST(JsonObjectTest, PathMayBeginWithAnIndexWhereAllowed) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"([{"a":[10,20]},"x"])"));
  EXPECT_EQ(json.GetText("[0].a[1]"), "20");
  EXPECT_EQ(json.GetText("[1]"), "x");
  EXPECT_EQ(json.GetCount("[0].a"), 2);
  EXPECT_EQ(json.GetCount(""), 2);
  EXPECT_EQ(json.GetMember("[0]").ToText(), R"({"a":[10,20]})");
  // The other operations join with a dot, so such a path leads nowhere.
  EXPECT_FALSE(json.Exists("[0].a"));
  EXPECT_EQ(json.GetJson("[0]"), "");
  // The path is not followed, so the array is untouched, as the next line shows.
  json.SetProperty("[0].a", "changed");
  // The true flag returns the value as compact JSON text rather than decoded text.
  EXPECT_EQ(json.GetText("[0].a", true), "[10,20]");
}

// Parsing the literal null counts as a failure. A truncated body also fails and leaves the root
// null, so lookups below it count 0.
TEST(JsonObjectTest, ParseFailuresLeaveNull) {
  JsonObject json;
  EXPECT_FALSE(json.Parse("null"));
  EXPECT_EQ(json.ToText(), "null");
  EXPECT_FALSE(json.Parse("{\"a\": "));
  EXPECT_EQ(json.GetType(), JsonObject::kNullOrMissing);
  EXPECT_EQ(json.GetCount("a"), 0);
  EXPECT_TRUE(json.Parse("[]"));
}

TEST(JsonObjectTest, BuildsCompactBodies) {
  JsonObject json;
  json.Clear();
  json.SetNumber("x", 5);
  EXPECT_EQ(json.ToText(), R"({"x":5})");
  // 2 * 2^53 = 18014398509481984 is integral, so it prints without a fraction or exponent.
  json.SetNumber("big", 9007199254740992.0 * 2);
  json.SetNumber("half", 0.5);
  json.SetNumber("neg", -1728123456);
  json.SetProperty("text", "it's \"q\" \\ 中文\r\n\x01");
  // An empty text with the JSON flag leaves an object under "obj", which the next line then fills.
  json.SetProperty("obj", "", true);
  json.SetProperty("obj.inner", R"({"k":[1,2.0]})", true);
  json.SetProperty("missing.parent", "x");  // no parent: nothing happens
  // Text that does not parse as JSON adds no member, so "bad" is missing from the output below.
  json.SetProperty("bad", "{not json", true);
  EXPECT_EQ(json.ToText(), R"({"x":5,"big":18014398509481984,"half":0.5,"neg":-1728123456,)"
                           R"("text":"it's \"q\" \\ 中文\r\n\u0001","obj":{"inner":{"k":[1,2]}}})");
  EXPECT_EQ(json.GetText("text"), "it's \"q\" \\ 中文\r\n\x01");
  EXPECT_EQ(json.GetNumber("neg"), -1728123456.0);
  // GetNumber gives 0 both for a string member and for a missing one.
  EXPECT_EQ(json.GetNumber("text"), 0);
  EXPECT_EQ(json.GetNumber("absent"), 0);
  // Rewriting a member keeps its place.
  json.SetNumber("x", 6);
  // GetKeys replaces the vector's contents, so "stale" is gone, and returns the number of keys.
  std::vector<std::string> keys{"stale"};
  EXPECT_EQ(json.GetKeys(keys), 6);
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "big", "half", "neg", "text", "obj"}));
}

TEST(JsonObjectTest, ArraysAtTheRootAndBelow) {
  JsonObject json;
  // A Push on a fresh object leaves a root array holding the pushed text.
  json.Push("v");
  EXPECT_EQ(json.ToText(), R"(["v"])");
  json.Reset(JsonObject::kArray);
  json.SetArrayItem(0, R"({"Key":1})", true);
  // Setting index 2 of a one-item array fills index 1 with null.
  json.SetArrayItem(2, "c");
  EXPECT_EQ(json.ToText(), R"([{"Key":1},null,"c"])");
  json.RemoveArrayItem(1);
  // Removing past the end changes nothing.
  json.RemoveArrayItem(7);
  EXPECT_EQ(json.ToText(), R"([{"Key":1},"c"])");
  EXPECT_EQ(json.GetArrayItem(0, "", true), R"({"Key":1})");
  EXPECT_EQ(json.GetArrayItem(1), "c");
  EXPECT_EQ(json.GetArrayItem(2), "");
  std::vector<std::string> keys;
  EXPECT_EQ(json.GetKeys(keys), 2);
  // An array's keys are its indexes as decimal text.
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "1"}));

  json.Reset(JsonObject::kObject);
  json.SetProperty("List", "not an array");
  // A push onto a member that is not an array replaces it with a new array.
  json.Push(R"({"a":1})", "List", true);
  json.Push("more", "List");
  EXPECT_EQ(json.ToText(), R"({"List":[{"a":1},"more"]})");
  EXPECT_EQ(json.GetArrayItemObject(0, "List").GetText("a"), "1");
  EXPECT_EQ(json.GetArrayItemObject(9, "List").GetType(), JsonObject::kNullOrMissing);
  // Reset with an unknown code leaves the document as it was.
  json.Reset(99);  // unknown code: nothing
  EXPECT_EQ(json.GetCount("List"), 2);
}

TEST(JsonObjectTest, MembersAreCopiesButCopySharesTheDocument) {
  JsonObject json;
  ASSERT_TRUE(json.Parse(R"({"User":{"UserName":"@a"}})"));
  // GetMember returns a copy, so edits to it never reach json.
  JsonObject member = json.GetMember("User");
  member.SetProperty("UserName", "@changed");
  EXPECT_EQ(json.GetText("User.UserName"), "@a");
  EXPECT_EQ(json.GetMember("Missing").GetType(), JsonObject::kNullOrMissing);

  // Copy shares the document, so writes through either object are seen by both.
  JsonObject shared = json.Copy();
  shared.SetProperty("User.UserName", "@b");
  EXPECT_EQ(json.GetText("User.UserName"), "@b");

  EXPECT_TRUE(json.Assign("plain"));
  EXPECT_EQ(shared.ToText(), R"("plain")");
  // A failed Assign leaves the shared document holding its earlier value.
  EXPECT_FALSE(json.Assign("{", true));
  EXPECT_EQ(shared.ToText(), R"("plain")");
}

TEST(JsonObjectTest, InvalidUtf8NeverThrows) {
  JsonObject json;
  // The byte 0xFF is not valid UTF-8 and is written as U+FFFD (EF BF BD) instead of throwing.
  json.SetProperty("t", std::string("a\xff"
                                    "b"));
  EXPECT_EQ(json.ToText(),
            "{\"t\":\"a\xEF\xBF\xBD"
            "b\"}");
}

// Damaged replies: a string the strict reader refuses is read with the bad part as U+FFFD, the
// rest of the reply kept; nesting past the fixed depth is refused as damaged.
struct DamagedJsonCase {
  std::string name;
  std::string reply;
  bool parses;
  std::string text;  // GetText("a") after the parse
};

class DamagedJsonTest : public ::testing::TestWithParam<DamagedJsonCase> {};

// Member "b" is checked only when the parse succeeds, to show the rest of the reply was kept.
TEST_P(DamagedJsonTest, ReadsWhatCanBeReadAndRefusesTheRest) {
  const DamagedJsonCase& c = GetParam();
  JsonObject json;
  EXPECT_EQ(json.Parse(c.reply), c.parses);
  EXPECT_EQ(json.GetText("a"), c.text);
  if (c.parses) EXPECT_EQ(json.GetText("b"), "kept");
}

// Far deeper than the limit, so a recursive reader would be deep in its stack before refusing it.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

INSTANTIATE_TEST_SUITE_P(
    Replies, DamagedJsonTest,
    ::testing::Values(
        DamagedJsonCase{"LoneHighSurrogate", R"({"a":"x\uD83Dy","b":"kept"})", true,
                        "x\xEF\xBF\xBDy"},
        DamagedJsonCase{"LoneLowSurrogate", R"({"a":"\ude00","b":"kept"})", true,
                        "\xEF\xBF\xBD"},
        DamagedJsonCase{"HighSurrogateBeforeAnotherEscape", R"({"a":"\ud83d\u0041","b":"kept"})",
                        true, "\xEF\xBF\xBD" "A"},
        DamagedJsonCase{"HighSurrogateAtTheEnd", R"({"b":"kept","a":"\ud83d"})", true,
                        "\xEF\xBF\xBD"},
        DamagedJsonCase{"WholePairKept", R"({"a":"\ud83d\ude00","b":"kept"})", true,
                        "\xF0\x9F\x98\x80"},
        DamagedJsonCase{"EscapedBackslashBeforeU", R"({"a":"\\ud83d","b":"kept"})", true,
                        "\\ud83d"},
        DamagedJsonCase{"StrayByte", "{\"a\":\"a\xff" "b\",\"b\":\"kept\"}", true,
                        "a\xEF\xBF\xBD" "b"},
        DamagedJsonCase{"CutCharacter", "{\"a\":\"\xE4\xB8\",\"b\":\"kept\"}", true,
                        "\xEF\xBF\xBD\xEF\xBF\xBD"},
        DamagedJsonCase{"NestingAtTheLimit",
                        "{\"a\":\"x\",\"b\":\"kept\",\"c\":" + std::string(511, '[') +
                            std::string(511, ']') + "}",
                        true, "x"},
        DamagedJsonCase{"NestingPastTheLimit",
                        "{\"a\":\"x\",\"c\":" + std::string(512, '[') + std::string(512, ']') + "}",
                        false, ""},
        DamagedJsonCase{"DeepNesting", "{\"a\":" + kDeep + "}", false, ""},
        DamagedJsonCase{"BracketsInStringsDoNotCount",
                        "{\"a\":\"" + std::string(2000, '[') + "\",\"b\":\"kept\"}", true,
                        std::string(2000, '[')},
        DamagedJsonCase{"NoJsonAtAll", "<html>\xff</html>", false, ""}),
    [](const auto& info) { return info.param.name; });

// Values nested too deep are refused on every path in: member writes, Assign and Push all leave
// nothing behind.
TEST(JsonObjectTest, DeepValuesAreRefusedWhereverTheyComeIn) {
  JsonObject json;
  json.SetProperty("x", kDeep, true);
  EXPECT_FALSE(json.Exists("x"));
  EXPECT_FALSE(json.Assign(kDeep, true));
  json.Push(kDeep, "", true);
  EXPECT_EQ(json.ToText(), "{}");
}

}  // namespace
