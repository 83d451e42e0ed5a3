#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace webclient {

// The group list in the group-list reply: each group as its user name line, its name line and
// "Sex": 0. These searches are written out as scans of the reply's lines instead of being handed
// to the regex engine: the reply of a large account is megabytes, and the engine, which checks its
// budget at every step, spent as long on it as on a group's member requests. They find exactly
// what the pattern finds when the regex engine searches with its defaults (no case, every match),
// the texts of a reply that is no UTF-8 included.
inline constexpr const char* kGroupPattern =
    R"re("(\S+)",\n"NickName": "(.*)",\n"Sex": 0,\n")re";

struct GroupEntryMatch {
  std::string whole;      // the matched text, from the quote before the user name
  std::string user_name;  // group 1
  std::string name;       // group 2
};
[[nodiscard]] std::vector<GroupEntryMatch> FindGroupEntries(std::string_view reply);

// One member of a group's member list: its number (4 to 18 digits), user name and nick name.
inline constexpr const char* kMemberPattern =
    R"re(\n"Uin": (\d{4,18}),\n"UserName": "(\S+)",\n"NickName": "(.*)",\n")re";

struct MemberEntryMatch {
  std::string uin, user_name, nick_name;  // groups 1 to 3
};
[[nodiscard]] std::vector<MemberEntryMatch> FindMemberEntries(std::string_view group_record);

}  // namespace webclient
