#include "rules/system_notice.h"

#include <unordered_map>

#include "webclient/member_records.h"

namespace rules {
namespace {

constexpr std::string_view kQuote = "\"";
constexpr std::string_view kOwnRename = "你修改群名为“";
constexpr std::string_view kRenamed = "\"修改群名为“";
constexpr std::string_view kNewNameEnd = "”";
constexpr std::string_view kOwnInvite = "你邀请\"";
constexpr std::string_view kInvited = "\"邀请\"";
constexpr std::string_view kJoined = "\"加入了群聊";
constexpr std::string_view kBetweenNames = "\"、\"";

// Where the invited names end: right before the closing quote that the notice's last words follow.
// The notice ends with them; one that goes on past them (a code-scan join, whose joiner's name
// may hold them) is no invitation.
std::optional<std::size_t> JoinNamesEnd(std::string_view text) {
  if (!text.ends_with(kJoined)) return std::nullopt;
  return text.size() - kJoined.size();
}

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
  // The new name closes the notice: a join whose inviter is called `a"修改群名为“b` is no rename.
  if (!text.ends_with(kNewNameEnd)) return std::nullopt;
  const std::size_t name_end = text.size() - kNewNameEnd.size();
  const auto new_name_from = [&](std::size_t start) {
    return start <= name_end ? std::string(text.substr(start, name_end - start)) : std::string();
  };
  if (text.starts_with(kOwnRename)) return RenameNotice{true, {}, new_name_from(kOwnRename.size())};
  std::optional<std::string> renamer = LeadingName(text, kRenamed);
  if (!renamer) return std::nullopt;
  const std::size_t start = kQuote.size() + renamer->size() + kRenamed.size();
  return RenameNotice{false, std::move(*renamer), new_name_from(start)};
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
  // The names end at the closing mark that ends the notice: a name may hold its words.
  const std::optional<std::size_t> names_end = JoinNamesEnd(text);
  if (!names_end || *names_end < names_start) return std::nullopt;
  notice.invitees = SplitNames(text.substr(names_start, *names_end - names_start));
  return notice;
}

namespace {

// Past this many ways of cutting a notice it is not worth telling them apart: such a notice
// names nobody.
constexpr std::size_t kMostCuts = 200'000;

// The members by the form of their nick names: a user name, or empty for a name several share.
class MembersByName {
 public:
  explicit MembersByName(const std::vector<webclient::GroupMember>& members) {
    for (const webclient::GroupMember& member : members) {
      const auto [slot, first] = by_form_.try_emplace(member.nick_name, member.user_name);
      if (!first && slot->second != member.user_name) slot->second.clear();
    }
  }
  // nullopt when no member has the name; empty when several do.
  [[nodiscard]] std::optional<std::string> Find(std::string_view name) const {
    const auto found = by_form_.find(webclient::MemberNameForm(name));
    if (found == by_form_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::unordered_map<std::string, std::string> by_form_;
};

// Every place where `marker` begins in text[from, to), overlapping ones included.
std::vector<std::size_t> Occurrences(std::string_view text, std::string_view marker,
                                     std::size_t from, std::size_t to) {
  std::vector<std::size_t> at;
  for (std::size_t p = text.find(marker, from);
       p != std::string_view::npos && p + marker.size() <= to; p = text.find(marker, p + 1))
    at.push_back(p);
  return at;
}

// The cuts of a list of invited names ("a"、"b" without the outer quotes) into names every one
// of which is a member's name (a name several share names nobody, but is a reading): how many there
// are (counting stops at 2), and the names and user names of the one when there is exactly one.
struct Cut {
  int ways = 0;
  std::vector<std::string> names, user_names;
};
Cut CutNames(std::string_view part, const MembersByName& members, std::size_t& budget) {
  const std::vector<std::size_t> seps = Occurrences(part, kBetweenNames, 0, part.size());
  // starts: 0, then after each separator. ways[i] for the names from starts[i] to the end.
  std::vector<std::size_t> starts = {0};
  for (const std::size_t sep : seps) starts.push_back(sep + kBetweenNames.size());
  const std::size_t n = starts.size();
  std::vector<int> ways(n, 0);
  std::vector<std::size_t> next(n, 0);  // the separator index the one cut takes, or seps.size()
  std::vector<std::string> user_name_of(n);  // of the first name of the one cut
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t start = starts[i];
    const auto consider = [&](std::size_t end, std::size_t after) {
      if (budget == 0) return;
      --budget;
      if (end < start) return;
      const int rest = after == n ? 1 : ways[after];
      if (rest == 0) return;
      // A name several members share is a reading all the same: it names nobody.
      const std::optional<std::string> user = members.Find(part.substr(start, end - start));
      if (!user) return;
      if (ways[i] == 0) {
        next[i] = after;
        user_name_of[i] = *user;
      }
      ways[i] = std::min(2, ways[i] + rest);
    };
    for (std::size_t k = 0; k < seps.size(); ++k)
      if (seps[k] >= start) consider(seps[k], k + 1);
    consider(part.size(), n);
  }
  Cut cut;
  cut.ways = budget == 0 ? 2 : ways[0];
  if (cut.ways != 1) return cut;
  for (std::size_t i = 0; i != n;) {
    const std::size_t end = next[i] == n ? part.size() : seps[next[i] - 1];
    cut.names.emplace_back(part.substr(starts[i], end - starts[i]));
    cut.user_names.push_back(user_name_of[i]);
    i = next[i];
  }
  return cut;
}

}  // namespace

namespace {

// The one member a rename notice names and where the rename marker after his closing quote
// begins; none when no member or several readings fit.
struct FoundRenamer {
  std::string user_name;
  std::size_t marker = 0;
};
std::optional<FoundRenamer> FindRenamer(std::string_view text,
                                        const std::vector<webclient::GroupMember>& members) {
  if (!text.starts_with(kQuote)) return std::nullopt;
  const MembersByName by_name(members);
  std::optional<FoundRenamer> renamer;
  int named = 0;
  for (const std::size_t at : Occurrences(text, kRenamed, kQuote.size(), text.size())) {
    const std::optional<std::string> found =
        by_name.Find(text.substr(kQuote.size(), at - kQuote.size()));
    if (!found) continue;
    ++named;
    renamer = FoundRenamer{*found, at};
  }
  if (named != 1 || !renamer || renamer->user_name.empty()) return std::nullopt;
  return renamer;
}

}  // namespace

std::string RenamerOf(std::string_view text, const std::vector<webclient::GroupMember>& members) {
  const std::optional<FoundRenamer> renamer = FindRenamer(text, members);
  return renamer ? renamer->user_name : std::string();
}

std::string RenamedTo(std::string_view text, const RenameNotice& notice,
                      const std::vector<webclient::GroupMember>& members) {
  if (notice.by_user) return notice.new_name;
  const std::optional<FoundRenamer> renamer = FindRenamer(text, members);
  if (!renamer) return notice.new_name;
  const std::size_t start = renamer->marker + kRenamed.size();
  const std::size_t end = text.size() - kNewNameEnd.size();
  return start <= end ? std::string(text.substr(start, end - start)) : std::string();
}

std::vector<webclient::GroupMember> RecordedMembers(const base::Paths& paths,
                                                    const std::string& group) {
  std::vector<webclient::GroupMember> members;
  for (webclient::MemberRecordEntry& entry : webclient::ReadMemberRecord(paths, group))
    members.push_back({std::move(entry.UserName), std::move(entry.NickName)});
  return members;
}

NamedJoin NamesOfJoin(std::string_view text, const JoinNotice& notice,
                      const std::vector<webclient::GroupMember>& members) {
  NamedJoin join;
  join.inviter_name = notice.inviter;
  join.names = notice.invitees;
  join.user_names.assign(notice.invitees.size(), std::string());
  const MembersByName by_name(members);
  const std::optional<std::size_t> end = JoinNamesEnd(text);
  if (!end) return join;
  const std::size_t names_end = *end;
  std::size_t budget = kMostCuts;

  if (notice.by_user) {
    const std::size_t start = kOwnInvite.size();
    if (names_end < start) return join;
    Cut cut = CutNames(text.substr(start, names_end - start), by_name, budget);
    if (cut.ways == 1) {
      join.names = std::move(cut.names);
      join.user_names = std::move(cut.user_names);
    }
    return join;
  }

  // Each place where the inviter's name may end, with the cut of the names after it.
  struct Split {
    std::string_view inviter;
    std::optional<std::string> user_name;  // empty: a name several share
    Cut cut;
  };
  std::vector<Split> splits;
  for (const std::size_t at : Occurrences(text, kInvited, kQuote.size(), names_end)) {
    const std::string_view inviter = text.substr(kQuote.size(), at - kQuote.size());
    splits.push_back({inviter, by_name.Find(inviter),
                      CutNames(text.substr(at + kInvited.size(), names_end - at - kInvited.size()),
                               by_name, budget)});
  }
  const auto take = [&](const Split& split, bool with_invitees) {
    join.inviter_name = std::string(split.inviter);
    join.inviter = split.user_name.value_or(std::string());
    if (!with_invitees || split.cut.ways != 1) return;
    join.names = split.cut.names;
    join.user_names = split.cut.user_names;
  };
  // The one reading that names members throughout.
  int whole = 0;
  const Split* only = nullptr;
  for (const Split& split : splits) {
    if (!split.user_name || split.cut.ways == 0) continue;
    whole += split.cut.ways;
    only = &split;
  }
  if (whole == 1) {
    take(*only, true);
    return join;
  }
  join.inviter_name = notice.inviter;
  // A notice with one place for the inviter's end is cut there for certain: what it names is
  // known (the inviter, invited names that one cut names), what it does not is nobody.
  if (splits.size() == 1) {
    take(splits.front(), true);
    return join;
  }
  // Otherwise the inviter only, when exactly one place names a member at all.
  const Split* named = nullptr;
  int places = 0;
  for (const Split& split : splits)
    if (split.user_name) {
      ++places;
      named = &split;
    }
  if (places == 1 && whole == 0) take(*named, false);
  return join;
}

}  // namespace rules
