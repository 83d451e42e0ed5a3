#include "webclient/group_list_reply.h"

#include <algorithm>

#include "base/encoding.h"

namespace webclient {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// What the regex engine takes for a blank (\s): ASCII only, as it reads without Unicode
// properties.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where `literal` ends when it stands at `at` read without case the way the regex engine reads
// UTF-8 text: an ASCII letter in either case, and k and s also as KELVIN SIGN and LONG S, which
// Unicode folds to them. npos when it does not stand there.
std::size_t CaselessEnd(std::string_view text, std::size_t at, std::string_view literal) {
  constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";
  constexpr std::string_view kLongS = "\xC5\xBF";
  for (const char c : literal) {
    if (at >= text.size()) return npos;
    const char lower = AsciiLower(c);
    if (AsciiLower(text[at]) == lower) {
      ++at;
    } else if (lower == 'k' && text.substr(at, kKelvinSign.size()) == kKelvinSign) {
      at += kKelvinSign.size();
    } else if (lower == 's' && text.substr(at, kLongS.size()) == kLongS) {
      at += kLongS.size();
    } else {
      return npos;
    }
  }
  return at;
}

// A part of the reply as the regex engine hands it out: every byte that begins no UTF-8
// character as "?". The parts begin and end beside ASCII characters, so this is the same part
// of the whole reply made valid.
std::string Part(std::string_view text, std::size_t from, std::size_t to) {
  return base::SanitizeUtf8(text.substr(from, to - from));
}

// `"(\S+)",\n` ending at the line feed `line_end`, starting at `from` or later: the start of the
// first quote after which the line holds no blank, with at least one character between it and
// the closing `",`. npos when there is none.
std::size_t QuotedTokenStart(std::string_view text, std::size_t from, std::size_t line_end) {
  if (line_end < from + 4 || text[line_end - 2] != '"' || text[line_end - 1] != ',') return npos;
  std::size_t token = line_end;
  while (token > from && !IsBlank(text[token - 1])) --token;
  const std::size_t quote = text.find('"', token);
  return quote != npos && quote + 4 <= line_end ? quote : npos;
}

// `(.*)",\n` from `at`: the line feed that ends the line when the line ends in `",`; npos else.
std::size_t QuotedRestEnd(std::string_view text, std::size_t at) {
  const std::size_t line_end = text.find('\n', at);
  if (line_end == npos || line_end < at + 2 || text[line_end - 2] != '"' ||
      text[line_end - 1] != ',')
    return npos;
  return line_end;
}

}  // namespace

std::vector<GroupEntryMatch> FindGroupEntries(std::string_view reply) {
  std::vector<GroupEntryMatch> found;
  // Each match spans the user name's line, the name's line, the "Sex" line and the quote that
  // opens the next; it is found from the line feed ending its first line. The search goes on
  // where the last match ended, as the engine's does.
  std::size_t cursor = 0;
  std::size_t line_start = 0;
  for (std::size_t line_end = reply.find('\n'); line_end != npos;
       line_start = line_end + 1, line_end = reply.find('\n', line_end + 1)) {
    const std::size_t from = std::max(line_start, cursor);
    if (line_end + 1 >= reply.size() || reply[line_end + 1] != '"') continue;
    const std::size_t start = QuotedTokenStart(reply, from, line_end);
    if (start == npos) continue;
    const std::size_t name = CaselessEnd(reply, line_end + 1, R"("NickName": ")");
    if (name == npos) continue;
    const std::size_t name_end = QuotedRestEnd(reply, name);
    if (name_end == npos) continue;
    const std::size_t end = CaselessEnd(reply, name_end + 1, "\"Sex\": 0,\n\"");
    if (end == npos) continue;
    found.push_back({Part(reply, start, end), Part(reply, start + 1, line_end - 2),
                     Part(reply, name, name_end - 2)});
    cursor = end;
  }
  return found;
}

std::vector<MemberEntryMatch> FindMemberEntries(std::string_view group_record) {
  const std::string_view text = group_record;
  std::vector<MemberEntryMatch> found;
  // A match begins at a line feed; the next is looked for where the last ended.
  for (std::size_t at = text.find('\n'); at != npos; at = text.find('\n', at + 1)) {
    const std::size_t uin = CaselessEnd(text, at + 1, R"("Uin": )");
    if (uin == npos) continue;
    std::size_t uin_end = uin;
    while (uin_end < text.size() && text[uin_end] >= '0' && text[uin_end] <= '9') ++uin_end;
    if (uin_end - uin < 4 || uin_end - uin > 18 || uin_end >= text.size() ||
        text[uin_end] != ',' || uin_end + 1 >= text.size() || text[uin_end + 1] != '\n')
      continue;
    const std::size_t user = CaselessEnd(text, uin_end + 2, R"("UserName": ")");
    if (user == npos) continue;
    std::size_t user_line_end = user;
    while (user_line_end < text.size() && !IsBlank(text[user_line_end])) ++user_line_end;
    // (\S+)",\n: the user name runs to the line's end, which closes it with `",`.
    if (user_line_end >= text.size() || text[user_line_end] != '\n' ||
        user_line_end < user + 3 || text[user_line_end - 2] != '"' ||
        text[user_line_end - 1] != ',')
      continue;
    const std::size_t nick = CaselessEnd(text, user_line_end + 1, R"("NickName": ")");
    if (nick == npos) continue;
    const std::size_t nick_end = QuotedRestEnd(text, nick);
    if (nick_end == npos || nick_end + 1 >= text.size() || text[nick_end + 1] != '"') continue;
    found.push_back({Part(text, uin, uin_end), Part(text, user, user_line_end - 2),
                     Part(text, nick, nick_end - 2)});
    at = nick_end + 1;  // the search goes on after the closing quote, at the next line feed
  }
  return found;
}

}  // namespace webclient
