#include "rules/rule_catalogue.h"

#include <array>

namespace rules {
namespace {

using F = FieldForm;
using base::Tables;

constexpr RuleField kGroupAnswerFields[] = {
    {"NickName", 1}, {"keyword", 2},  {"match", 3}, {"type", 4}, {"content", 5, F::kBreaksAsBr},
    {"fixed", 6},    {"UserName", 7}, {"seq", 8}};

constexpr RuleField kGroupTimeFields[] = {{"NickName", 1}, {"TimeType", 2},
                                          {"time", 3},     {"type", 4},
                                          {"fixed", 5},    {"content", 6, F::kBreaksAsBr},
                                          {"UserName", 7}, {"hour", 8, F::kHour},
                                          {"Minute", 9},   {"seq", 10}};

constexpr RuleField kGroupHarassFields[] = {{"NickName", 1}, {"type", 2},   {"Company", 3},
                                            {"Number", 4},   {"delete", 5}, {"content", 6},
                                            {"UserName", 7}, {"seq", 8}};

constexpr RuleField kGroupAdvertisementFields[] = {{"NickName", 1}, {"keyword", 2},
                                                   {"delete", 3},   {"content", 4, F::kBreaksAsBr},
                                                   {"UserName", 5}, {"seq", 6}};

constexpr RuleField kGroupLockFields[] = {{"NickName", 1}, {"Title", 2},   {"mode", 3},
                                          {"Prompt", 4},   {"content", 5}, {"FromUserName", 6},
                                          {"seq", 7}};

constexpr RuleField kMemberLockFields[] = {{"NickName", 1},     {"Type", 2},   {"Range", 3},
                                           {"mode", 4},         {"Prompt", 5}, {"content", 6},
                                           {"FromUserName", 7}, {"seq", 8}};

constexpr RuleField kFriendAnswerFields[] = {
    {"NickName", 1}, {"keyword", 2},  {"match", 3}, {"type", 4}, {"content", 5, F::kBreaksAsBr},
    {"fixed", 6},    {"UserName", 7}, {"seq", 8}};

constexpr RuleField kFriendTimeFields[] = {{"NickName", 1},
                                           {"time", 2},
                                           {"type", 3},
                                           {"fixed", 4},
                                           {"content", 5, F::kBreaksAsBr},
                                           {"UserName", 6},
                                           {"hour", 7, F::kHour},
                                           {"Minute", 8},
                                           {"seq", 9}};

constexpr RuleField kVerificationFields[] = {{"keyword", 1}, {"fixed", 2}, {"content", 3}};

constexpr RuleField kTransferAnswerFields[] = {
    {"money", 1}, {"type", 2}, {"fixed", 3}, {"content", 4, F::kBreaksAsBrBlank}};

constexpr RuleField kTransferAddGroupFields[] = {
    {"money", 1}, {"NickName", 2}, {"content", 3}, {"FromUserName", 4}, {"seq", 5}};

// Column 3 (stock) and column 9 (next code) come from the class's stock file, not from here.
constexpr RuleField kTransferSellTicketFields[] = {
    {"Name", 1},     {"money", 2},  {"content", 4, F::kBreaksAsBr}, {"NickName", 5}, {"time", 6},
    {"UserName", 7}, {"address", 8}};

constexpr RuleField kFixedApiFields[] = {{"type", 1}, {"NickName", 2}, {"UserName", 3}, {"seq", 4}};

constexpr RuleFamily MakeFamily(RuleFamilyId id, std::string_view file_name,
                                base::Table Tables::*table, int column_count,
                                std::span<const RuleField> fields) {
  RuleFamily family{id, file_name, table, column_count, fields};
  return family;
}

constexpr RuleFamily WithLookup(RuleFamily family, UserNameLookup lookup, int name_column,
                                int user_name_column, int seq_column) {
  family.lookup = lookup;
  family.name_column = name_column;
  family.user_name_column = user_name_column;
  family.seq_column = seq_column;
  return family;
}

constexpr RuleFamily MakeFixedApi() {
  RuleFamily family = WithLookup(MakeFamily(RuleFamilyId::kFixedApi, "FixedApi.ini",
                                            &Tables::超级列表框_固定接口规则, 9, kFixedApiFields),
                                 UserNameLookup::kByType, 2, 3, 4);
  family.type_column = 1;
  return family;
}

constexpr RuleFamily MakeTransferSellTicket() {
  RuleFamily family =
      MakeFamily(RuleFamilyId::kTransferSellTicket, "TransferSellTicket .ini",
                 &Tables::超级列表框_转帐_卡密_规则列表, 10, kTransferSellTicketFields);
  family.stock_count_column = 3;
  family.next_code_column = 9;
  return family;
}

// In the order of RuleFamilyId.
constexpr std::array<RuleFamily, 13> kFamilies = {
    WithLookup(MakeFamily(RuleFamilyId::kGroupAnswer, "GroupAnswer.ini",
                          &Tables::超级列表框_群组_回复规则, 9, kGroupAnswerFields),
               UserNameLookup::kGroup, 1, 7, 8),
    WithLookup(MakeFamily(RuleFamilyId::kGroupTime, "GroupTime.ini",
                          &Tables::超级列表框_群组_定时规则, 12, kGroupTimeFields),
               UserNameLookup::kGroup, 1, 7, 10),
    WithLookup(MakeFamily(RuleFamilyId::kGroupHarass, "GroupHarass.ini",
                          &Tables::超级列表框_群组_炸群规则, 9, kGroupHarassFields),
               UserNameLookup::kGroup, 1, 7, 8),
    WithLookup(MakeFamily(RuleFamilyId::kGroupAdvertisement, "GroupAdvertisement.ini",
                          &Tables::超级列表框_群组_广告规则, 7, kGroupAdvertisementFields),
               UserNameLookup::kGroup, 1, 5, 6),
    WithLookup(MakeFamily(RuleFamilyId::kGroupLock, "GroupLock.ini",
                          &Tables::超级列表框_群组_锁定群名规则, 8, kGroupLockFields),
               UserNameLookup::kGroup, 1, 6, 7),
    WithLookup(MakeFamily(RuleFamilyId::kMemberLock, "memberLock.ini",
                          &Tables::超级列表框_群成员_锁定成员规则, 9, kMemberLockFields),
               UserNameLookup::kGroup, 1, 7, 8),
    WithLookup(MakeFamily(RuleFamilyId::kFriendAnswer, "FriendAnswer.ini",
                          &Tables::超级列表框_好友_回复规则, 9, kFriendAnswerFields),
               UserNameLookup::kFriend, 1, 7, 8),
    WithLookup(MakeFamily(RuleFamilyId::kFriendTime, "FriendTime.ini",
                          &Tables::超级列表框_好友_定时规则, 11, kFriendTimeFields),
               UserNameLookup::kFriend, 1, 6, 9),
    MakeFamily(RuleFamilyId::kVerification, "Verification.ini",
               &Tables::超级列表框_好友_智能处理规则, 4, kVerificationFields),
    MakeFamily(RuleFamilyId::kTransferAnswer, "TransferAnswer.ini",
               &Tables::超级列表框_转帐_回复规则, 5, kTransferAnswerFields),
    WithLookup(MakeFamily(RuleFamilyId::kTransferAddGroup, "TransferAddGroup.ini",
                          &Tables::超级列表框_转帐_加群规则, 6, kTransferAddGroupFields),
               UserNameLookup::kGroup, 2, 4, 5),
    MakeTransferSellTicket(),
    MakeFixedApi(),
};

constexpr RuleFamilyId kGroupRenameFamilies[] = {
    RuleFamilyId::kGroupAdvertisement, RuleFamilyId::kGroupAnswer, RuleFamilyId::kGroupHarass,
    RuleFamilyId::kGroupLock, RuleFamilyId::kGroupTime};

constexpr bool CatalogueFollowsIds() {
  for (std::size_t i = 0; i < kFamilies.size(); ++i) {
    if (static_cast<std::size_t>(kFamilies[i].id) != i) return false;
  }
  return true;
}
static_assert(CatalogueFollowsIds(), "kFamilies must list the families in RuleFamilyId order");

}  // namespace

std::span<const RuleFamily> AllRuleFamilies() { return kFamilies; }

const RuleFamily& GetRuleFamily(RuleFamilyId id) { return kFamilies[static_cast<std::size_t>(id)]; }

std::filesystem::path RuleFilePath(const base::Paths& paths, const RuleFamily& family) {
  return paths.rule_dir / std::string(family.file_name);
}

std::span<const RuleFamilyId> GroupRenameFamilies() { return kGroupRenameFamilies; }

std::string StoredFieldText(std::string_view typed, FieldForm form) {
  if (form != FieldForm::kBreaksAsBr && form != FieldForm::kBreaksAsBrBlank) {
    return std::string(typed);
  }
  const std::string_view tag = form == FieldForm::kBreaksAsBr ? "<br/>" : "<br/> ";
  std::string stored;
  stored.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < typed.size() && typed[i + 1] == '\n') ++i;
      stored += tag;
    } else {
      stored += c;
    }
  }
  return stored;
}

std::string StoredHourText(int hour) {
  if (hour == 0) return std::string(kHourZeroStored);
  return std::to_string(hour);
}

}  // namespace rules
