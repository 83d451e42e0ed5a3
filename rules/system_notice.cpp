#include "rules/system_notice.h"

#include "base/text.h"

namespace rules {
namespace {

constexpr std::string_view kQuote = "\"";
constexpr std::string_view kOwnRename = "你修改群名为“";
constexpr std::string_view kRenamed = "\"修改群名为“";
constexpr std::string_view kOwnInvite = "你邀请\"";
constexpr std::string_view kInvited = "\"邀请\"";
constexpr std::string_view kJoined = "\"加入了群聊";
constexpr std::string_view kBetweenNames = "\"、\"";

// The quoted name that opens the notice and ends where `after` begins: `"name"…`.
std::optional<std::string> LeadingName(std::string_view text, std::string_view after) {
  if (!text.starts_with(kQuote)) return std::nullopt;
  const std::size_t end = text.find(after, kQuote.size());
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(kQuote.size(), end - kQuote.size()));
}

// The invited names of `name"、"name"、"name`, the part between the opening quote of the first
// and the closing quote of the last.
std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> split;
  for (std::size_t at = names.find(kBetweenNames); at != std::string_view::npos;
       at = names.find(kBetweenNames)) {
    split.emplace_back(names.substr(0, at));
    names.remove_prefix(at + kBetweenNames.size());
  }
  split.emplace_back(names);
  return split;
}

}  // namespace

std::optional<RenameNotice> ReadRenameNotice(std::string_view text) {
  if (text.starts_with(kOwnRename)) return RenameNotice{true, {}};
  std::optional<std::string> renamer = LeadingName(text, kRenamed);
  if (!renamer) return std::nullopt;
  return RenameNotice{false, std::move(*renamer)};
}

std::optional<JoinNotice> ReadJoinNotice(std::string_view text) {
  JoinNotice notice;
  std::size_t names_start = 0;
  if (text.starts_with(kOwnInvite)) {
    notice.by_user = true;
    names_start = kOwnInvite.size();
  } else {
    std::optional<std::string> inviter = LeadingName(text, kInvited);
    if (!inviter) return std::nullopt;
    names_start = kQuote.size() + inviter->size() + kInvited.size();
    notice.inviter = std::move(*inviter);
  }
  // The names end at the last closing mark: a name may hold the words of the notice.
  const std::size_t names_end = base::FindLast(text, kJoined);
  if (names_end == std::string_view::npos || names_end < names_start) return std::nullopt;
  notice.invitees = SplitNames(text.substr(names_start, names_end - names_start));
  return notice;
}

}  // namespace rules
