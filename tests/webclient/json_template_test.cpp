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

TEST(JsonTemplateTest, UinIsANumberOnlyWhenItIsOne) {
  EXPECT_EQ(webclient::NumberOrText("2100123456"), Json(2100123456u));
  EXPECT_EQ(webclient::NumberOrText("0"), Json(0u));
  EXPECT_EQ(webclient::NumberOrText("012"), Json("012"));
  EXPECT_EQ(webclient::NumberOrText(""), Json(""));
  EXPECT_EQ(webclient::NumberOrText("12a"), Json("12a"));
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
