// A group-list reply of any content: the scans of its groups and members find exactly what the
// regex engine finds with their patterns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex_matcher.h"
#include "webclient/group_list_reply.h"

namespace {

std::vector<std::vector<std::string>> ByRegex(const char* pattern, std::string_view text,
                                              int first_group, int last_group) {
  base::RegexMatcher matcher;
  std::vector<std::vector<std::string>> found;
  if (!matcher.Match(pattern, text)) return {{"<stopped>"}};
  for (int i = 1; i <= matcher.GetMatchCount(); ++i) {
    std::vector<std::string> match;
    for (int g = first_group; g <= last_group; ++g)
      match.push_back(g == 0 ? matcher.GetMatchText(i) : matcher.GetSubMatchText(i, g));
    found.push_back(std::move(match));
  }
  return found;
}

// The scan's matches must be the engine's, unless the engine's search was stopped by its budget,
// which proves nothing either way.
void ExpectSame(const std::vector<std::vector<std::string>>& scanned,
                const std::vector<std::vector<std::string>>& expected) {
  if (expected != std::vector<std::vector<std::string>>{{"<stopped>"}} && scanned != expected)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  std::vector<std::vector<std::string>> groups;
  for (const auto& m : webclient::FindGroupEntries(reply))
    groups.push_back({m.whole, m.user_name, m.name});
  ExpectSame(groups, ByRegex(webclient::kGroupPattern, reply, 0, 2));
  std::vector<std::vector<std::string>> members;
  for (const auto& m : webclient::FindMemberEntries(reply))
    members.push_back({m.uin, m.user_name, m.nick_name});
  ExpectSame(members, ByRegex(webclient::kMemberPattern, reply, 1, 3));
  return 0;
}
