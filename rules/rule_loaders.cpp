#include "rules/rule_loaders.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/tables.h"
#include "rules/chat_binding.h"
#include "rules/every_friend_rule.h"
#include "rules/prepaid_stock.h"
#include "rules/rule_file.h"
#include "rules/rule_numbers.h"
#include "rules/timed_sends.h"

namespace rules {
namespace {

// The group and friend lists one load binds its rules against, each read whole once, when first
// needed: every rule of the load is bound against the same list.
class ChatLists {
 public:
  explicit ChatLists(const base::Tables& tables) : tables_(tables) {}
  const std::vector<base::Row>& Groups() { return Read(groups_, tables_.超级列表框_群列表); }
  const std::vector<base::Row>& Friends() {
    return Read(friends_, tables_.超级列表框_好友_列表_后台);
  }

 private:
  static const std::vector<base::Row>& Read(std::optional<std::vector<base::Row>>& rows,
                                            const base::Table& table) {
    if (!rows) rows = table.GetAllRows();
    return *rows;
  }
  const base::Tables& tables_;
  std::optional<std::vector<base::Row>> groups_, friends_;
};

std::string BoundUserName(const std::vector<base::Row>& chats, const ChatListColumns& columns,
                          const std::string& seq, const std::string& name) {
  const base::Row* chat = FindBoundChat(chats, columns, seq, name);
  return chat != nullptr ? chat->cells[static_cast<std::size_t>(columns.user_name)] : std::string();
}

std::string LookUpUserName(ChatLists& lists, const RuleFamily& family, const RuleRow& row) {
  const auto cell = [&](int column) -> const std::string& {
    return row.cells[static_cast<std::size_t>(column)];
  };
  const auto in_groups = [&] {
    return BoundUserName(lists.Groups(), kGroupListColumns, cell(family.seq_column),
                         cell(family.name_column));
  };
  const auto in_friends = [&] {
    return BoundUserName(lists.Friends(), kFriendListColumns, cell(family.seq_column),
                         cell(family.name_column));
  };
  switch (family.lookup) {
    case UserNameLookup::kNone:
      return {};
    case UserNameLookup::kGroup:
      return in_groups();
    case UserNameLookup::kFriend:
      return in_friends();
    case UserNameLookup::kByType: {
      const std::string& type = cell(family.type_column);
      if (type == kFixedApiGroupType) return in_groups();
      if (type == kFixedApiFriendType) return in_friends();
      return {};
    }
  }
  return {};
}

// Friend rules read "全部好友" by what the file stores: the 所有好友 choice stores no user name
// and no stable id, and such a rule binds to nobody (a friend who calls himself so included). A
// rule saved for a friend of that name whose stable id was not known stores his user name: it
// binds by his name, and its table row says so with the "0" that means no id was known, so that
// it never reads as the rule for every friend, not even when he cannot be found. True for the
// rule for every friend, whose user name stays empty.
bool SettleEveryFriendRule(const RuleFamily& family, RuleRow& row) {
  if (family.lookup != UserNameLookup::kFriend) return false;
  std::string& seq = row.cells[static_cast<std::size_t>(family.seq_column)];
  const std::string& name = row.cells[static_cast<std::size_t>(family.name_column)];
  const std::string& stored_user_name =
      row.cells[static_cast<std::size_t>(family.user_name_column)];
  if (IsEveryFriendRule(name, stored_user_name, seq)) return true;
  if (name == kEveryFriend && seq.empty()) seq = "0";
  return false;
}

void FillStock(const base::Paths& paths, const RuleFamily& family, RuleRow& row) {
  StockSummary stock;
  if (const auto file = StockFilePath(paths, row.cells[base::prepaid_class::kName]))
    stock = ReadStockSummary(*file);
  row.cells[static_cast<std::size_t>(family.stock_count_column)] = std::to_string(stock.count);
  row.cells[static_cast<std::size_t>(family.next_code_column)] = stock.next_code;
}

void RunTickWhenSignedIn(base::AppState& app, const RuleFamily& family,
                         const TimedSendTicks& ticks) {
  const std::function<void()>* tick = nullptr;
  if (family.id == RuleFamilyId::kGroupTime) tick = &ticks.run_group_tick;
  if (family.id == RuleFamilyId::kFriendTime) tick = &ticks.run_friend_tick;
  if (tick != nullptr && *tick && app.state.WxSignedIn.load() == 1) (*tick)();
}

void Load(base::AppState& app, const RuleFamily& family, int mode, base::Table* dialog_list,
          const TimedSendTicks& ticks) {
  if (family.id == RuleFamilyId::kTransferSellTicket) mode = kLoadIntoRuleTable;
  base::Table* target = nullptr;
  if (mode == kLoadIntoRuleTable) target = &(app.tables.*family.table);
  if (mode == kLoadIntoDialogList) target = dialog_list;
  if (target == nullptr) return;

  // A refill reads its file, looks up and replaces under one lock: of two refills running at
  // once, the one whose rows stay is the one that read the file and the group and friend tables
  // last. A file read before waiting could be older than the rows another refill put in meanwhile.
  std::unique_lock refill(app.state.rule_table_refill_mutex, std::defer_lock);
  if (mode == kLoadIntoRuleTable) refill.lock();
  std::vector<RuleRow> rules = ReadRuleFile(family, RuleFilePath(app.paths, family));
  // Said once per load of the rules the engine works from; a dialog's copy says nothing.
  if (mode == kLoadIntoRuleTable) LogUnreadableNumbers(app.port, family, rules);
  ChatLists lists(app.tables);
  for (RuleRow& rule : rules) {
    if (family.user_name_column >= 0 && !SettleEveryFriendRule(family, rule)) {
      rule.cells[static_cast<std::size_t>(family.user_name_column)] =
          LookUpUserName(lists, family, rule);
    }
    if (family.stock_count_column >= 0) FillStock(app.paths, family, rule);
  }

  if (mode == kLoadIntoRuleTable) {
    std::vector<std::vector<std::string>> rows;
    std::vector<int> checks;
    for (RuleRow& rule : rules) {
      rows.push_back(std::move(rule.cells));
      checks.push_back(rule.check);
    }
    base::Table::CarryOver carry_over;
    if (const std::optional<int> status = TimedSendStatusColumn(family.id)) {
      carry_over = [&family, column = *status](const std::vector<base::Row>& old_rows,
                                               std::vector<base::Row>& new_rows) {
        KeepTimedSendStatus(family, column, old_rows, new_rows);
      };
    }
    target->ReplaceAllRows(std::move(rows), std::move(checks), carry_over);
    refill.unlock();
  } else {
    for (RuleRow& rule : rules) (void)target->AppendNumberedRow(std::move(rule.cells), rule.check);
  }

  if (family.id == RuleFamilyId::kTransferSellTicket && !rules.empty()) {
    target->EnsureRowVisible(target->RowCount() - 1);
  }
  RunTickWhenSignedIn(app, family, ticks);
}

}  // namespace

void LoadRules(base::AppState& app, RuleFamilyId family, int mode, base::Table* dialog_list,
               const TimedSendTicks& ticks) {
  try {
    Load(app, GetRuleFamily(family), mode, dialog_list, ticks);
  } catch (...) {
    // A rule file that cannot be loaded simply yields fewer rules.
  }
}

base::ThreadId LoadRulesThread(base::AppState& app, RuleFamilyId family, int mode,
                               std::shared_ptr<base::Table> dialog_list, TimedSendTicks ticks) {
  std::string name = "LoadRules " + std::string(GetRuleFamily(family).file_name);
  return app.threads
      .Start(std::move(name),
             [&app, family, mode, list = std::move(dialog_list), ticks = std::move(ticks)](
                 std::stop_token) { LoadRules(app, family, mode, list.get(), ticks); })
      .Release();
}

}  // namespace rules
