/*
 * Checks two page helpers against tables of cases. ResolveForumAddress turns a link found on a
 * forum page into an absolute web address, or refuses it. DecodeForumPage turns a response body
 * into UTF-8 text, using the charset named in the response headers or else a given fallback.
 */
#include "ui/core/forum_page.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

namespace {

// Relative paths join the web root with one slash, whether or not the root ends in one. A
// protocol-relative link takes https, and a scheme in capitals still counts. Other schemes, a
// scheme with no slashes, blanks, line breaks and empty text are all refused.
TEST(ResolveForumAddress, OpensOnlyWebAddresses) {
  struct Case {
    std::string root, address;
    std::optional<std::string> expected;
  };
  const std::string root = "https://bbs.example.com";
  const std::vector<Case> cases = {
      {root, "thread-1-1-1.html", root + "/thread-1-1-1.html"},
      {root, "/forum.php?gid=37", root + "/forum.php?gid=37"},
      {root + "/", "forum.php?mod=announcement&id=2#2",
       root + "/forum.php?mod=announcement&id=2#2"},
      {root, "//cdn.example.com/a.html", "https://cdn.example.com/a.html"},
      {root, "HTTP://other.example/x", "HTTP://other.example/x"},
      {"", "https://other.example/x", "https://other.example/x"},
      {root, "javascript:alert(1)", std::nullopt},
      {root, "file:///etc/passwd", std::nullopt},
      {root, "https:evil", std::nullopt},
      {root, "a b.html", std::nullopt},
      {root, "a\nb.html", std::nullopt},
      {root, "", std::nullopt},
      // Relative addresses need a web root to lean on.
      {"", "thread-1.html", std::nullopt},
      {"file:///home", "thread-1.html", std::nullopt},
      {"bbs.example.com", "thread-1.html", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::ResolveForumAddress(c.root, c.address), c.expected) << c.root << " " << c.address;
}

TEST(DecodeForumPage, FollowsTheDeclaredCharsetElseTheFallback) {
  // The same word as GB18030 bytes, so every case below must come out as the one UTF-8 string.
  const std::string gbk = base::Utf8ToGb18030("会员");
  const std::string utf8 = "会员";
  struct Case {
    std::string body, headers;
    ui::PageCharset fallback;
  };
  const std::vector<Case> cases = {
      {gbk, "Content-Type: text/html\r\n", ui::PageCharset::Gbk},
      {gbk, "Content-Type: text/html; charset=gbk\r\n", ui::PageCharset::Utf8},
      {gbk, "content-type: text/html; charset=\"GB2312\"\r\n", ui::PageCharset::Utf8},
      {utf8, "Content-Type: text/html; charset=utf-8\r\n", ui::PageCharset::Gbk},
      {utf8, "", ui::PageCharset::Utf8},
      // The last response's line counts (a redirect went before it).
      {utf8,
       "Content-Type: text/html; charset=gbk\r\n\r\nContent-Type: text/html; charset=UTF-8\r\n",
       ui::PageCharset::Gbk},
  };
  // Header names match in any case, and a quoted charset value counts as well.
  for (const Case& c : cases)
    EXPECT_EQ(ui::DecodeForumPage(c.body, c.headers, c.fallback), "会员") << c.headers;
  // Bytes that are no character never pass through as broken UTF-8.
  EXPECT_EQ(ui::DecodeForumPage("a\xff", "", ui::PageCharset::Utf8), "a?");
}

}  // namespace
