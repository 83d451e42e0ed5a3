/*
 * Finds the cell holding the number a rule acts on and reports it when its text cannot be read as
 * that kind of number, because such a rule never takes effect. NumberOf picks the column, the kind
 * and the label for each family. FindUnreadableNumber reads that cell as an amount range or a
 * plain count. LogUnreadableNumbers walks the rules of one load and writes one line for each
 * unreadable rule to the log that LogOf chooses.
 */
#include "rules/rule_numbers.h"

#include <optional>

#include "base/text.h"
#include "base/time_util.h"
#include "base/window_controls.h"
#include "rules/transfer_notice.h"

namespace rules {
namespace {

namespace harass = base::harass_rule;
namespace member_lock = base::member_lock_rule;

// An amount range is checked with ReadAmountRange and a count with base::PlainCount; nothing else
// decides readability.
enum class NumberKind { kAmountRange, kCount };

struct RuleNumber {
  int column;
  NumberKind kind;
  // The label of the number, shown in the log line and handed back in UnreadableNumber.
  const char* what;
};

// The number a rule of the family acts on; nullopt for a family without one, and for a member
// lock on inviters, whose range ("我") is not consulted.
std::optional<RuleNumber> NumberOf(RuleFamilyId family, const std::vector<std::string>& cells) {
  switch (family) {
    case RuleFamilyId::kTransferAnswer:
      return RuleNumber{base::transfer_answer_rule::kRange, NumberKind::kAmountRange, "转帐金额"};
    case RuleFamilyId::kTransferAddGroup:
      return RuleNumber{base::transfer_group_rule::kRange, NumberKind::kAmountRange, "转帐金额"};
    case RuleFamilyId::kTransferSellTicket:
      return RuleNumber{base::prepaid_class::kPrice, NumberKind::kAmountRange, "售价"};
    case RuleFamilyId::kGroupHarass:
      return RuleNumber{harass::kThreshold, NumberKind::kCount, "出现数量"};
    case RuleFamilyId::kMemberLock:
      // A row too short to hold the range gives nullopt before any cell is read. Of member locks,
      // only the 锁定成员数 type has its range checked.
      if (cells.size() <= member_lock::kRange || cells[member_lock::kType] != "锁定成员数")
        return std::nullopt;
      return RuleNumber{member_lock::kRange, NumberKind::kCount, "锁定范围"};
    default:
      return std::nullopt;
  }
}

base::Control LogOf(RuleFamilyId family) {
  switch (family) {
    case RuleFamilyId::kGroupHarass:
    case RuleFamilyId::kMemberLock:
      return base::Controls::编辑框_群组日志;
    default:
      return base::Controls::编辑框_转帐日志;
  }
}

}  // namespace

std::optional<UnreadableNumber> FindUnreadableNumber(RuleFamilyId family,
                                                     const std::vector<std::string>& cells) {
  const std::optional<RuleNumber> number = NumberOf(family, cells);
  // A row whose cells end before the number's column is not reported, so a short row logs nothing.
  if (!number || number->column >= static_cast<int>(cells.size())) return std::nullopt;
  const std::string& text = cells[static_cast<std::size_t>(number->column)];
  const bool readable = number->kind == NumberKind::kAmountRange
                            ? ReadAmountRange(text).has_value()
                            : base::PlainCount(text).has_value();
  if (readable) return std::nullopt;
  return UnreadableNumber{number->what, text};
}

void LogUnreadableNumbers(base::WindowPort& port, const RuleFamily& family,
                          std::span<const RuleRow> rules) {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const std::optional<UnreadableNumber> number = FindUnreadableNumber(family.id, rules[i].cells);
    if (!number) continue;
    // i + 1 is the rule's 1-based position among the rules read, the same number column 0 holds,
    // so the third rule shows as 第3条.
    port.AppendLine(LogOf(family.id), "规则文件 " + std::string(family.file_name) + " 第" +
                                          std::to_string(i + 1) + "条的" + number->what + "“" +
                                          number->text + "”不是数字，该规则不起作用 " +
                                          base::CurrentLogTime());
  }
}

}  // namespace rules
