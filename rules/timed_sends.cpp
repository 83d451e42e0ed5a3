#include "rules/timed_sends.h"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/tables.h"
#include "base/time_util.h"
#include "rules/rule_file.h"

namespace rules {
namespace {

using std::chrono::system_clock;

constexpr const char* kSent = "已发送";
constexpr const char* kNotSent = "未发送";
constexpr int kHourZeroAsStored = 24;

// Where a family's fixed-time rule keeps its fields.
struct TickColumns {
  int type;  // -1: every rule is a fixed-time rule
  int content, user_name, hour, minute, status;
};
namespace group_rule = base::group_time_rule;
namespace friend_rule = base::friend_time_rule;
constexpr TickColumns kGroupColumns{group_rule::kTimeType, group_rule::kContent,
                                    group_rule::kUserName, group_rule::kHour,
                                    group_rule::kMinute,   group_rule::kSent};
constexpr TickColumns kFriendColumns{-1,
                                     friend_rule::kContent,
                                     friend_rule::kUserName,
                                     friend_rule::kHour,
                                     friend_rule::kMinute,
                                     friend_rule::kSent};

const std::string& Cell(const base::Row& row, int column) {
  return row.cells[static_cast<std::size_t>(column)];
}

// Stored " 24" means 0 o'clock (the dialogs write hour 0 so); any other text as it reads.
int HourOf(const base::Row& rule, int column) {
  const int hour = LeadingInteger(Cell(rule, column));
  return hour == kHourZeroAsStored ? 0 : hour;
}

// Marks the rule sent when it is not; true when this call marked it. One table operation, so of
// two ticks that find a rule due only one starts its send.
bool MarkSent(base::Table& rules, base::RowId rule, int status_column) {
  bool marked = false;
  (void)rules.UpdateCellById(rule, status_column, [&marked](const std::string& status) {
    if (!status.empty() && status != kNotSent) return status;
    marked = true;
    return std::string(kSent);
  });
  return marked;
}

void MarkNotSent(base::Table& rules, const base::Row& rule, int status_column) {
  if (Cell(rule, status_column) != kNotSent)
    (void)rules.SetCellById(rule.id, status_column, kNotSent);
}

using FiredAt = std::unordered_map<base::RowId, system_clock::time_point>;

// Keeps the fires of rules still listed and within the gap of now, either way (a clock set back
// puts a fire in the future).
void ForgetFiresOutsideTheGap(FiredAt& fired, const std::vector<base::Row>& rules,
                              system_clock::time_point now) {
  std::unordered_set<base::RowId> listed;
  for (const base::Row& rule : rules) listed.insert(rule.id);
  std::erase_if(fired, [&](const auto& entry) {
    const auto apart = now > entry.second ? now - entry.second : entry.second - now;
    return !listed.contains(entry.first) || apart >= kFixedTimeRefireGap;
  });
}

// A fixed-time rule: due in its minute; a tick in another minute of its hour makes it due again.
// When its minute comes round again within the gap (the clock went back) it is marked sent, as
// it was, and not sent again. True when this tick marked it and its send is to start.
bool TickFixedTime(base::Table& rules, const base::Row& rule, const TickColumns& columns,
                   system_clock::time_point now, const base::DateTime& local, FiredAt& fired) {
  if (local.hour != HourOf(rule, columns.hour)) return false;
  if (local.minute != LeadingInteger(Cell(rule, columns.minute))) {
    MarkNotSent(rules, rule, columns.status);
    return false;
  }
  if (!MarkSent(rules, rule.id, columns.status) || fired.contains(rule.id)) return false;
  fired[rule.id] = now;
  return true;
}

bool StopWhenSignedOutOrEmpty(const webclient::WebClient& client, const base::Table& rules,
                              base::Control timer, std::vector<base::Row>& rows) {
  // Signed out, every send would fail and its rule would still count as sent for the day. The
  // same before this session's send templates are built (they are emptied at the sign-out and
  // built once webwxinit answers): a rule is marked sent only where its send can go out.
  if (client.app.state.WxSignedIn.load() != 1 ||
      client.app.state.send_templates.Get().WxSendMsgUrl.empty()) {
    client.app.port.SetTimerPeriod(timer, 0);
    return true;
  }
  rows = rules.GetAllRows();
  if (rows.empty()) {
    client.app.port.SetTimerPeriod(timer, 0);
    return true;
  }
  return false;
}

// Length-prefixed, so that no cell text can make two different rules look alike.
std::string RuleKey(const std::vector<std::string>& cells, int skip_a, int skip_b) {
  std::string key;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    if (static_cast<int>(i) == skip_a || static_cast<int>(i) == skip_b) continue;
    key += std::to_string(cells[i].size());
    key += ':';
    key += cells[i];
  }
  return key;
}

}  // namespace

TimedSends::TimedSends(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return system_clock::now(); };
}

system_clock::time_point TimedSends::Now() const { return clock_(); }

void TimedSends::NoteGroupMessage(base::RowId group_row) {
  const system_clock::time_point now = Now();
  std::lock_guard lock(last_message_mutex_);
  last_message_[group_row] = now;
}

std::optional<system_clock::time_point> TimedSends::LastMessage(base::RowId group_row) {
  std::lock_guard lock(last_message_mutex_);
  const auto found = last_message_.find(group_row);
  if (found == last_message_.end()) return std::nullopt;
  return found->second;
}

void TimedSends::ForgetGroupsNotIn(const std::vector<base::Row>& groups) {
  std::unordered_set<base::RowId> listed;
  for (const base::Row& group : groups) listed.insert(group.id);
  std::lock_guard lock(last_message_mutex_);
  std::erase_if(last_message_, [&](const auto& entry) { return !listed.contains(entry.first); });
}

void TimedSends::RunGroupTick(const webclient::WebClient& client) {
  std::lock_guard tick(group_tick_mutex_);
  base::Table& rules = client.app.tables.超级列表框_群组_定时规则;
  std::vector<base::Row> rows;
  if (StopWhenSignedOutOrEmpty(client, rules, kGroupTimedSendTimer, rows)) return;

  base::Table& group_list = client.app.tables.超级列表框_群列表;
  const std::vector<base::Row> groups = group_list.GetAllRows();
  ForgetGroupsNotIn(groups);
  // The first row of each user name, as a look-up from row 0 finds it.
  std::unordered_map<std::string_view, const base::Row*> group_of;
  for (const base::Row& group : groups)
    group_of.try_emplace(Cell(group, base::group_list::kUserName), &group);

  const system_clock::time_point now = Now();
  const base::DateTime local = base::LocalDateTime(now);
  ForgetFiresOutsideTheGap(group_fired_, rows, now);
  const auto& c = kGroupColumns;
  for (const base::Row& rule : rows) {
    if (rule.check != 1) continue;
    const std::string& type = Cell(rule, c.type);
    if (type == "固定时间") {
      if (TickFixedTime(rules, rule, c, now, local, group_fired_))
        (void)SendGroupTimedMessageThread(client, rule.id);
      continue;
    }
    if (type != "最后发言") continue;

    // An empty user name names no group (an unbound rule), even where a row lacks one too.
    const std::string& user_name = Cell(rule, c.user_name);
    const auto found = user_name.empty() ? group_of.end() : group_of.find(user_name);
    const base::Row* group = found == group_of.end() ? nullptr : found->second;
    const system_clock::time_point last =
        (group != nullptr ? LastMessage(group->id) : std::nullopt).value_or(now);
    const auto silence = std::chrono::duration_cast<std::chrono::minutes>(now - last).count();
    const long long threshold =
        static_cast<long long>(HourOf(rule, c.hour)) * 60 + LeadingInteger(Cell(rule, c.minute));
    if (silence < threshold) {
      MarkNotSent(rules, rule, c.status);
      continue;
    }
    if (!MarkSent(rules, rule.id, c.status)) continue;
    if (group != nullptr) {
      (void)group_list.SetCellById(group->id, base::group_list::kLastSpeaker, "我");
      (void)group_list.SetCellById(group->id, base::group_list::kLastTime,
                                   base::FormatLogTime(local));
      (void)group_list.SetCellById(group->id, base::group_list::kLastText, Cell(rule, c.content));
      std::lock_guard lock(last_message_mutex_);
      last_message_[group->id] = now;
    }
    (void)SendGroupTimedMessageThread(client, rule.id);
  }
  client.app.port.SetTimerPeriod(kGroupTimedSendTimer, kGroupTimedSendPeriodMs);
}

void TimedSends::RunFriendTick(const webclient::WebClient& client) {
  RunFriendTick(client, webclient::CurrentSession(client.app));
}

void TimedSends::RunFriendTick(const webclient::WebClient& client,
                               const webclient::SessionTicket& session) {
  std::lock_guard tick(friend_tick_mutex_);
  base::Table& rules = client.app.tables.超级列表框_好友_定时规则;
  std::vector<base::Row> rows;
  if (StopWhenSignedOutOrEmpty(client, rules, kFriendTimedSendTimer, rows)) return;
  if (session.Ended()) return;

  const system_clock::time_point now = Now();
  const base::DateTime local = base::LocalDateTime(now);
  ForgetFiresOutsideTheGap(friend_fired_, rows, now);
  for (const base::Row& rule : rows) {
    if (rule.check != 1) continue;
    if (TickFixedTime(rules, rule, kFriendColumns, now, local, friend_fired_))
      (void)SendFriendTimedMessageThread(client, rule.id, session);
  }
  client.app.port.SetTimerPeriod(kFriendTimedSendTimer, kFriendTimedSendPeriodMs);
}

std::optional<int> TimedSendStatusColumn(RuleFamilyId family) {
  if (family == RuleFamilyId::kGroupTime) return kGroupColumns.status;
  if (family == RuleFamilyId::kFriendTime) return kFriendColumns.status;
  return std::nullopt;
}

void KeepTimedSendStatus(const RuleFamily& family, int status_column,
                         const std::vector<base::Row>& old_rows, std::vector<base::Row>& new_rows) {
  const auto status = static_cast<std::size_t>(status_column);
  std::unordered_multimap<std::string, const base::Row*> old_rules;
  for (const base::Row& old : old_rows) {
    if (old.cells.size() > status)
      old_rules.emplace(RuleKey(old.cells, family.user_name_column, status_column), &old);
  }
  for (base::Row& row : new_rows) {
    if (row.cells.size() <= status) continue;
    const auto found = old_rules.find(RuleKey(row.cells, family.user_name_column, status_column));
    if (found == old_rules.end()) continue;
    row.cells[status] = found->second->cells[status];
    row.id = found->second->id;
    old_rules.erase(found);
  }
}

}  // namespace rules
