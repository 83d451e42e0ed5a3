/*
 * Describes every rule family as fixed data: its file name, the rule table it fills, its column
 * count, and the key stem each stored column is written under. Some families also name the columns
 * a loader uses to look up user names or prepaid stock. MakeFamily builds the common part, and
 * WithLookup, MakeFixedApi and MakeTransferSellTicket each return a copy with further columns set.
 * kFamilies holds the families indexed by RuleFamilyId, and a static_assert checks that order at
 * compile time. The file also turns text typed in a dialog into the stored form of a field: line
 * breaks become a tag, and hour 0 becomes a special text.
 */
#include "rules/rule_catalogue.h"

#include <array>

namespace rules {
namespace {

using F = FieldForm;
using base::Tables;

namespace answer = base::answer_rule;
namespace group_time = base::group_time_rule;
namespace friend_time = base::friend_time_rule;
namespace harass = base::harass_rule;
namespace advertisement = base::advertisement_rule;
namespace group_lock = base::group_lock_rule;
namespace member_lock = base::member_lock_rule;
namespace verification = base::verification_rule;
namespace transfer_answer = base::transfer_answer_rule;
namespace transfer_group = base::transfer_group_rule;
namespace prepaid = base::prepaid_class;
namespace fixed_api = base::fixed_api_rule;

// The group and friend keyword replies share one layout and one file form.
constexpr RuleField kAnswerFields[] = {{"NickName", answer::kName},
                                       {"keyword", answer::kKeyword},
                                       {"match", answer::kMatch},
                                       {"type", answer::kType},
                                       {"content", answer::kContent, F::kBreaksAsBr},
                                       {"fixed", answer::kMode},
                                       {"UserName", answer::kUserName},
                                       {"seq", answer::kSeq}};

// Group and friend timed rules differ only in the TimeType key, which the friend layout lacks. The
// hour uses the kHour form so that hour 0 is kept as " 24" when a file is read back.
constexpr RuleField kGroupTimeFields[] = {
    {"NickName", group_time::kName},     {"TimeType", group_time::kTimeType},
    {"time", group_time::kTime},         {"type", group_time::kType},
    {"fixed", group_time::kMode},        {"content", group_time::kContent, F::kBreaksAsBr},
    {"UserName", group_time::kUserName}, {"hour", group_time::kHour, F::kHour},
    {"Minute", group_time::kMinute},     {"seq", group_time::kSeq}};

// The harass notice has no form given, so it defaults to kAsTyped and a line break in it is stored
// as typed rather than as a tag.
constexpr RuleField kGroupHarassFields[] = {
    {"NickName", harass::kName},     {"type", harass::kType},     {"Company", harass::kUnit},
    {"Number", harass::kThreshold},  {"delete", harass::kAction}, {"content", harass::kNotice},
    {"UserName", harass::kUserName}, {"seq", harass::kSeq}};

constexpr RuleField kGroupAdvertisementFields[] = {
    {"NickName", advertisement::kName},     {"keyword", advertisement::kKeyword},
    {"delete", advertisement::kAction},     {"content", advertisement::kNotice, F::kBreaksAsBr},
    {"UserName", advertisement::kUserName}, {"seq", advertisement::kSeq}};

// Both lock layouts store the chat's user name under the stem "FromUserName", not "UserName". The
// stem is what appears in the file and the column constant is where the value lands in the table,
// so renaming a stem changes which keys old files are read from.
constexpr RuleField kGroupLockFields[] = {
    {"NickName", group_lock::kName},  {"Title", group_lock::kTitle},
    {"mode", group_lock::kMode},      {"Prompt", group_lock::kPrompt},
    {"content", group_lock::kNotice}, {"FromUserName", group_lock::kUserName},
    {"seq", group_lock::kSeq}};

constexpr RuleField kMemberLockFields[] = {
    {"NickName", member_lock::kName},         {"Type", member_lock::kType},
    {"Range", member_lock::kRange},           {"mode", member_lock::kMode},
    {"Prompt", member_lock::kPrompt},         {"content", member_lock::kNotice},
    {"FromUserName", member_lock::kUserName}, {"seq", member_lock::kSeq}};

constexpr RuleField kFriendTimeFields[] = {{"NickName", friend_time::kName},
                                           {"time", friend_time::kTime},
                                           {"type", friend_time::kType},
                                           {"fixed", friend_time::kMode},
                                           {"content", friend_time::kContent, F::kBreaksAsBr},
                                           {"UserName", friend_time::kUserName},
                                           {"hour", friend_time::kHour, F::kHour},
                                           {"Minute", friend_time::kMinute},
                                           {"seq", friend_time::kSeq}};

// Verification rules store no chat name, user name or id, so in kFamilies this family is built by
// MakeFamily alone and gets no lookup.
constexpr RuleField kVerificationFields[] = {{"keyword", verification::kGreeting},
                                             {"fixed", verification::kKind},
                                             {"content", verification::kReply}};

// The transfer reply is the one field in this file stored with kBreaksAsBrBlank, so each of its
// line breaks becomes "<br/> " with a trailing blank.
constexpr RuleField kTransferAnswerFields[] = {
    {"money", transfer_answer::kRange},
    {"type", transfer_answer::kType},
    {"fixed", transfer_answer::kMode},
    {"content", transfer_answer::kReply, F::kBreaksAsBrBlank}};

// The add-group rule names its group by display name and id like the group families, so it is
// given the group lookup in kFamilies.
constexpr RuleField kTransferAddGroupFields[] = {{"money", transfer_group::kRange},
                                                 {"NickName", transfer_group::kName},
                                                 {"content", transfer_group::kNotice},
                                                 {"FromUserName", transfer_group::kUserName},
                                                 {"seq", transfer_group::kSeq}};

// The stock and the next code come from the class's stock file, not from here.
constexpr RuleField kTransferSellTicketFields[] = {{"Name", prepaid::kName},
                                                   {"money", prepaid::kPrice},
                                                   {"content", prepaid::kExtra, F::kBreaksAsBr},
                                                   {"NickName", prepaid::kLastBuyer},
                                                   {"time", prepaid::kLastTime},
                                                   {"UserName", prepaid::kBuyerUserName},
                                                   {"address", prepaid::kAddress}};

constexpr RuleField kFixedApiFields[] = {{"type", fixed_api::kType},
                                         {"NickName", fixed_api::kName},
                                         {"UserName", fixed_api::kUserName},
                                         {"seq", fixed_api::kSeq}};

// The first five members, in declaration order, are set here; every other member keeps its default
// of -1 or kNone until a later builder changes it.
constexpr RuleFamily MakeFamily(RuleFamilyId id, std::string_view file_name,
                                base::Table Tables::*table, int column_count,
                                std::span<const RuleField> fields) {
  RuleFamily family{id, file_name, table, column_count, fields};
  return family;
}

// Takes the family by value and returns a changed copy, so it can wrap a MakeFamily call inside
// the constant initializer of kFamilies.
constexpr RuleFamily WithLookup(RuleFamily family, UserNameLookup lookup, int name_column,
                                int user_name_column, int seq_column) {
  family.lookup = lookup;
  family.name_column = name_column;
  family.user_name_column = user_name_column;
  family.seq_column = seq_column;
  return family;
}

// Fixed API rules may name either a group or a friend, so type_column is set as well, for the
// kByType lookup to read the rule's type cell.
constexpr RuleFamily MakeFixedApi() {
  RuleFamily family = WithLookup(
      MakeFamily(RuleFamilyId::kFixedApi, "FixedApi.ini", &Tables::超级列表框_固定接口规则,
                 fixed_api::kColumnCount, kFixedApiFields),
      UserNameLookup::kByType, fixed_api::kName, fixed_api::kUserName, fixed_api::kSeq);
  family.type_column = fixed_api::kType;
  return family;
}

// The prepaid family gets no user-name lookup. Instead it names the stock-count and next-code
// columns, which are filled from the class's stock file and are not among its stored fields.
constexpr RuleFamily MakeTransferSellTicket() {
  // The blank before ".ini" is part of the file name, so removing it would make the program read
  // and write a different file.
  RuleFamily family = MakeFamily(RuleFamilyId::kTransferSellTicket, "TransferSellTicket .ini",
                                 &Tables::超级列表框_转帐_卡密_规则列表, prepaid::kColumnCount,
                                 kTransferSellTicketFields);
  family.stock_count_column = prepaid::kStock;
  family.next_code_column = prepaid::kNextCode;
  return family;
}

// In the order of RuleFamilyId.
constexpr std::array<RuleFamily, 13> kFamilies = {
    WithLookup(MakeFamily(RuleFamilyId::kGroupAnswer, "GroupAnswer.ini",
                          &Tables::超级列表框_群组_回复规则, answer::kColumnCount, kAnswerFields),
               UserNameLookup::kGroup, answer::kName, answer::kUserName, answer::kSeq),
    WithLookup(
        MakeFamily(RuleFamilyId::kGroupTime, "GroupTime.ini", &Tables::超级列表框_群组_定时规则,
                   group_time::kColumnCount, kGroupTimeFields),
        UserNameLookup::kGroup, group_time::kName, group_time::kUserName, group_time::kSeq),
    WithLookup(
        MakeFamily(RuleFamilyId::kGroupHarass, "GroupHarass.ini", &Tables::超级列表框_群组_炸群规则,
                   harass::kColumnCount, kGroupHarassFields),
        UserNameLookup::kGroup, harass::kName, harass::kUserName, harass::kSeq),
    WithLookup(MakeFamily(RuleFamilyId::kGroupAdvertisement, "GroupAdvertisement.ini",
                          &Tables::超级列表框_群组_广告规则, advertisement::kColumnCount,
                          kGroupAdvertisementFields),
               UserNameLookup::kGroup, advertisement::kName, advertisement::kUserName,
               advertisement::kSeq),
    WithLookup(
        MakeFamily(RuleFamilyId::kGroupLock, "GroupLock.ini", &Tables::超级列表框_群组_锁定群名规则,
                   group_lock::kColumnCount, kGroupLockFields),
        UserNameLookup::kGroup, group_lock::kName, group_lock::kUserName, group_lock::kSeq),
    WithLookup(MakeFamily(RuleFamilyId::kMemberLock, "memberLock.ini",
                          &Tables::超级列表框_群成员_锁定成员规则, member_lock::kColumnCount,
                          kMemberLockFields),
               UserNameLookup::kGroup, member_lock::kName, member_lock::kUserName,
               member_lock::kSeq),
    WithLookup(MakeFamily(RuleFamilyId::kFriendAnswer, "FriendAnswer.ini",
                          &Tables::超级列表框_好友_回复规则, answer::kColumnCount, kAnswerFields),
               UserNameLookup::kFriend, answer::kName, answer::kUserName, answer::kSeq),
    WithLookup(
        MakeFamily(RuleFamilyId::kFriendTime, "FriendTime.ini", &Tables::超级列表框_好友_定时规则,
                   friend_time::kColumnCount, kFriendTimeFields),
        UserNameLookup::kFriend, friend_time::kName, friend_time::kUserName, friend_time::kSeq),
    MakeFamily(RuleFamilyId::kVerification, "Verification.ini",
               &Tables::超级列表框_好友_智能处理规则, verification::kColumnCount,
               kVerificationFields),
    MakeFamily(RuleFamilyId::kTransferAnswer, "TransferAnswer.ini",
               &Tables::超级列表框_转帐_回复规则, transfer_answer::kColumnCount,
               kTransferAnswerFields),
    WithLookup(MakeFamily(RuleFamilyId::kTransferAddGroup, "TransferAddGroup.ini",
                          &Tables::超级列表框_转帐_加群规则, transfer_group::kColumnCount,
                          kTransferAddGroupFields),
               UserNameLookup::kGroup, transfer_group::kName, transfer_group::kUserName,
               transfer_group::kSeq),
    MakeTransferSellTicket(),
    MakeFixedApi(),
};

// This list is in the order the header gives for rewriting after a rename, not in RuleFamilyId
// order, so reordering it changes the order the files are rewritten in. kMemberLock and
// kTransferAddGroup use the group lookup too but are not listed.
constexpr RuleFamilyId kGroupRenameFamilies[] = {
    RuleFamilyId::kGroupAdvertisement, RuleFamilyId::kGroupAnswer, RuleFamilyId::kGroupHarass,
    RuleFamilyId::kGroupLock, RuleFamilyId::kGroupTime};

// kFamilies is indexed by casting an id to an integer, so entry i must carry id i. Running this at
// compile time turns a misplaced entry into a build failure instead of a wrong family at run time.
constexpr bool CatalogueFollowsIds() {
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (static_cast<std::size_t>(kFamilies[i].id) != i) return false;
  }
  return true;
}
static_assert(CatalogueFollowsIds(), "kFamilies must list the families in RuleFamilyId order");

}  // namespace

std::span<const RuleFamily> AllRuleFamilies() { return kFamilies; }

// There is no run-time bounds check: the array size and the static_assert give each enumerator
// exactly one entry.
const RuleFamily& GetRuleFamily(RuleFamilyId id) { return kFamilies[static_cast<std::size_t>(id)]; }

std::filesystem::path RuleFilePath(const base::Paths& paths, const RuleFamily& family) {
  // file_name is a string_view, so it is copied into a string to be joined to the rule folder.
  return paths.rule_dir / std::string(family.file_name);
}

std::span<const RuleFamilyId> GroupRenameFamilies() { return kGroupRenameFamilies; }

std::string StoredFieldText(std::string_view typed, FieldForm form) {
  // kAsTyped and kHour text passes through unchanged; the stored hour text is produced by
  // StoredHourText instead.
  if (form != FieldForm::kBreaksAsBr && form != FieldForm::kBreaksAsBrBlank) {
    return std::string(typed);
  }
  // The blank form differs only by the space written after each tag.
  const std::string_view tag = form == FieldForm::kBreaksAsBr ? "<br/>" : "<br/> ";
  std::string stored;
  // The reserve is only a lower bound, since each tag is longer than the break it replaces.
  stored.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == '\r' || c == '\n') {
      // A CR followed by an LF is one break and yields one tag; a lone CR or a lone LF also yields
      // one. Example: "a\r\nb\nc" with kBreaksAsBr gives "a<br/>b<br/>c".
      if (c == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
      stored += tag;
    } else {
      stored += c;
    }
  }
  return stored;
}

std::string StoredHourText(int hour) {
  // Hour 0 becomes kHourZeroStored rather than "0"; hours 1 to 23 are written as plain decimals,
  // so 7 becomes "7".
  if (hour == 0) return std::string(kHourZeroStored);
  return std::to_string(hour);
}

}  // namespace rules
