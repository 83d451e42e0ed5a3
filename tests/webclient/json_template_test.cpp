#include "webclient/json_template.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(JsonTemplateTest, InsertedValuesAreNeverSearchedAgain) {
  const webclient::Placeholders values = {{"{A}", "{B}"}, {"{B}", "b"}, {"[c]", "C"}};
  EXPECT_EQ(webclient::FillPlaceholders("x{A}y{B}z[c]{A", values), "x{B}ybzC{A");
}

TEST(JsonTemplateTest, FillsStringValuesOnlyAndEscapesThem) {
  Json out;
  ASSERT_TRUE(webclient::FillJsonTemplate(R"({"{U}":"{U}","List":[{"V":"t={U}"}],"N":3})",
                                          {{"{U}", "\"},\"x\":\"\n"}}, out));
  EXPECT_EQ(webclient::DumpCompact(out),
            R"({"{U}":"\"},\"x\":\"\n","List":[{"V":"t=\"},\"x\":\"\n"}],"N":3})");
  EXPECT_FALSE(webclient::FillJsonTemplate("not json", {}, out));
  EXPECT_TRUE(out.is_object() && out.empty());
  EXPECT_FALSE(webclient::FillJsonTemplate("[1]", {}, out));
}

// A value goes bare only when JSON would write that number with the same digits; anything else
// keeps its text as a string, so the service gets back exactly what it sent and the body stays
// JSON.
TEST(JsonTemplateTest, NumberOnlyWhenTheTextIsOneAsWritten) {
  struct Case {
    const char* text;
    Json value;
    const char* json;
  };
  const Case cases[] = {
      {"0", Json(0u), "0"},
      {"655", Json(655u), "655"},
      {"2100123456", Json(2100123456u), "2100123456"},
      {"1234567890123456789", Json(1234567890123456789u), "1234567890123456789"},
      {"0655", Json("0655"), R"("0655")"},
      {"012", Json("012"), R"("012")"},
      {"", Json(""), R"("")"},
      {"12345678901234567890", Json("12345678901234567890"), R"("12345678901234567890")"},
      {"1e3", Json("1e3"), R"("1e3")"},
      {"-1", Json("-1"), R"("-1")"},
      {"12a", Json("12a"), R"("12a")"},
      {"6\"}", Json("6\"}"), R"("6\"}")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(webclient::NumberOrText(c.text), c.value) << c.text;
    EXPECT_EQ(webclient::NumberOrTextJson(c.text), c.json) << c.text;
    EXPECT_EQ(Json::parse(webclient::NumberOrTextJson(c.text)), c.value) << c.text;
  }
}

TEST(JsonTemplateTest, SuccessOnlyWhenTheReplySaysRetZero) {
  struct Case {
    const char* reply;
    bool success;
  };
  const Case cases[] = {{"{\n\"BaseResponse\": {\n\"Ret\": 0,\n\"ErrMsg\": \"\"\n}", true},
                        {"\"Ret\": 0", true},
                        {"\"Ret\": 1,", false},
                        {"\"Ret\": 1100,", false},
                        {"\"Ret\": 01,\n\"Ret\": 0\n", true},
                        {"\"Ret\":0", false},
                        {"", false}};
  for (const Case& c : cases) EXPECT_EQ(webclient::ReplySaysSuccess(c.reply), c.success) << c.reply;
}

}  // namespace
