#include "base/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// The JSON library's own compact text of the string, damaged bytes replaced.
std::string LibraryText(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every byte below 0x20, the two that must be escaped, DEL, every length of UTF-8 character, and
// damaged sequences of each kind: the bytes the library writes, and valid JSON that reads back.
TEST(JsonTextTest, StringsAreWrittenAsTheJsonLibraryWritesThem) {
  std::string controls;
  for (char c = 0; c < 0x20; ++c) controls += c;
  const std::vector<std::string> texts = {
      "",
      "@member0x1",
      controls,
      "\"quoted\" and \\back\\slashed\\",
      "del \x7f end",
      "名字 £ 😀 \xe2\x84\xaa",
      "</script>{\"a\":1}",
      "lone \xff byte",
      "cut \xe4\xb8",
      "overlong \xc0\xaf and surrogate \xed\xa0\x80",
      "past the end \xf4\x90\x80\x80",
      "stray continuation \x80\x80 then \"",
      "\xe4\xb8\xe5\x90\x8d",
  };
  for (const std::string& text : texts) {
    const std::string written = base::JsonString(text);
    EXPECT_EQ(written, LibraryText(text)) << text;
    EXPECT_TRUE(nlohmann::json::accept(written)) << written;
    std::string appended = "[1,";
    base::AppendJsonString(appended, text);
    EXPECT_EQ(appended, "[1," + written);
  }
}

}  // namespace
