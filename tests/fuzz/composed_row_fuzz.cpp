// A rename, join or code-scan notice with any names, against a group whose member record holds
// members of exactly those names: whoever the engine would act on is the member the notice names,
// and a notice of one kind is never read as another. The input is the notice's kind (first byte:
// rename, join by a member, join by the user, join by scanning a code) and then the names,
// separated by NUL bytes. The first name is the renamer, the inviter or the one who scanned; the
// second is the new group name of a rename (any text, a join's words among them) and the one
// whose code was scanned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/encoding.h"
#include "fuzz_paths.h"
#include "rules/system_notice.h"
#include "webclient/member_records.h"

namespace {

constexpr std::size_t kMostNames = 12;
constexpr char kGroup[] = "@@fuzz";

std::string Joined(const std::vector<std::string>& names, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < names.size(); ++i) {
    if (i > from) out += "\"、\"";
    out += names[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::Paths& paths = fuzz::FuzzPaths("composed_row_fuzz", &base::Paths::record_dir);
  if (size < 2) return 0;
  const int kind = data[0] % 4;
  std::vector<std::string> names;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (names.size() < kMostNames) {
    const std::size_t end = rest.find('\0');
    // Notices reach the engine as UTF-8 the sync reply's reader has repaired.
    names.push_back(base::SanitizeUtf8(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (kind != 0 && names.size() < 2) return 0;

  // The record, written and read back as the program does; member i is "@u" + i.
  std::vector<webclient::MemberRecordEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i)
    entries.push_back({.UserName = "@u" + std::to_string(i),
                       .NickName = webclient::MemberNameForm(names[i]),
                       .Group = kGroup});
  if (!webclient::ReplaceMemberRecord(paths, kGroup, entries)) std::abort();
  std::vector<webclient::GroupMember> members;
  std::map<std::string, std::string> form_of;  // by user name
  for (const webclient::MemberRecordEntry& entry : webclient::ReadMemberRecord(paths, kGroup)) {
    members.push_back({entry.UserName, entry.NickName});
    form_of[entry.UserName] = entry.NickName;
  }
  // Every name reads back in the form the look-ups compare.
  if (members.size() != names.size()) std::abort();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (form_of["@u" + std::to_string(i)] != webclient::MemberNameForm(names[i])) std::abort();

  const auto is_named = [&](const std::string& user_name, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (form_of[user_name] == webclient::MemberNameForm(names[i])) return true;
    return false;
  };

  if (kind == 0) {
    const std::string text =
        "\"" + names[0] + "\"修改群名为“" + (names.size() > 1 ? names[1] : "新名") + "”";
    if (!rules::ReadRenameNotice(text)) std::abort();
    const std::string renamer = rules::RenamerOf(text, members);
    if (!renamer.empty() && !is_named(renamer, 0, 1)) std::abort();
    // A rename invites nobody, whatever its new name says.
    if (rules::ReadJoinNotice(text)) std::abort();
    return 0;
  }
  if (kind == 3) {
    // Someone joined by scanning a member's code: nobody invited anyone, nobody renamed.
    const std::string text =
        "\"" + names[0] + "\"通过扫描\"" + names[1] + "\"分享的二维码加入群聊";
    if (rules::ReadJoinNotice(text) || rules::ReadRenameNotice(text)) std::abort();
    return 0;
  }
  const bool by_user = kind == 2;
  const std::string text = by_user
                               ? "你邀请\"" + Joined(names, 1) + "\"加入了群聊"
                               : "\"" + names[0] + "\"邀请\"" + Joined(names, 1) + "\"加入了群聊";
  const std::optional<rules::JoinNotice> notice = rules::ReadJoinNotice(text);
  if (!notice) std::abort();
  // A join renames nothing, whatever its names say.
  if (rules::ReadRenameNotice(text)) std::abort();
  const rules::NamedJoin join = rules::NamesOfJoin(text, *notice, members);
  if (join.names.size() != join.user_names.size()) std::abort();
  if (!join.inviter.empty() && (by_user || !is_named(join.inviter, 0, 1))) std::abort();
  for (const std::string& invitee : join.user_names)
    if (!invitee.empty() && !is_named(invitee, 1, names.size())) std::abort();
  return 0;
}
