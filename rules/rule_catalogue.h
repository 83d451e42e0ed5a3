#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/tables.h"

namespace rules {

// The thirteen rule families, each stored in one file under data/rule and kept in one rule
// table while the program runs.
enum class RuleFamilyId {
  kGroupAnswer,
  kGroupTime,
  kGroupHarass,
  kGroupAdvertisement,
  kGroupLock,
  kMemberLock,
  kFriendAnswer,
  kFriendTime,
  kVerification,
  kTransferAnswer,
  kTransferAddGroup,
  kTransferSellTicket,
  kFixedApi,
};

// How a field's text keeps to one line in the file, and the forms it takes there.
enum class FieldForm {
  kAsTyped,          // stored as the user typed it
  kBreaksAsBr,       // every line break of the typed text stored as "<br/>"
  kBreaksAsBrBlank,  // every line break stored as "<br/> " (the transfer replies)
  kHour,             // hour of a timed rule: "1" to "23", and " 24" for hour 0
};

struct RuleField {
  std::string_view key;  // key stem; rule i's key is the stem followed by i
  int column;            // the rule table's column that holds the value
  FieldForm form = FieldForm::kAsTyped;
};

// Where a loader finds the current user name of the chat a rule names. User names change at
// every sign-in, so they are looked up afresh at each load rather than read back: by the stored
// stable id, or by the stored name when the id is empty or "0" (none was known when the rule was
// saved). A stored id that matches no chat leaves the rule unbound.
enum class UserNameLookup {
  kNone,
  kGroup,   // the group table
  kFriend,  // the full friend table
  kByType,  // the group or the friend table, as the rule's type says
};

struct RuleFamily {
  RuleFamilyId id;
  std::string_view file_name;         // exact spelling, blanks and case included
  base::Table base::Tables::*table;   // the family's rule table
  int column_count;                   // columns of the rule table, some stored by no key
  std::span<const RuleField> fields;  // in file order
  UserNameLookup lookup = UserNameLookup::kNone;
  int name_column = -1;         // display name of the rule's chat
  int user_name_column = -1;    // current user name, filled by the loader's lookup
  int seq_column = -1;          // stable id of the chat
  int type_column = -1;         // "群组" or "好友", for kByType
  int stock_count_column = -1;  // prepaid codes: number of codes in the stock file
  int next_code_column = -1;    // prepaid codes: the first code of the stock file
};

inline constexpr std::string_view kRuleSection = "configure";
inline constexpr std::string_view kTotalKey = "total";
inline constexpr std::string_view kChoiceKey = "choice";
inline constexpr std::string_view kHourZeroStored = " 24";
inline constexpr std::string_view kFixedApiGroupType = "群组";
inline constexpr std::string_view kFixedApiFriendType = "好友";

[[nodiscard]] std::span<const RuleFamily> AllRuleFamilies();
[[nodiscard]] const RuleFamily& GetRuleFamily(RuleFamilyId id);
[[nodiscard]] std::filesystem::path RuleFilePath(const base::Paths& paths,
                                                 const RuleFamily& family);

// The five files that name groups by display name and follow a rename made by the program, in
// the order they are rewritten.
[[nodiscard]] std::span<const RuleFamilyId> GroupRenameFamilies();

// The text a dialog puts into a rule row for a typed text: line breaks (CR LF, a lone CR or a
// lone LF) in the form the field stores them; other forms are returned unchanged.
[[nodiscard]] std::string StoredFieldText(std::string_view typed, FieldForm form);
// The hour text of a timed rule for an hour of the day 0 to 23.
[[nodiscard]] std::string StoredHourText(int hour);

}  // namespace rules
