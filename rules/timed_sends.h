#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/table.h"
#include "base/thread_host.h"
#include "base/window_controls.h"
#include "rules/rule_catalogue.h"
#include "webclient/session_scope.h"
#include "webclient/web_client.h"

namespace rules {

// Where the timed sends read the time; empty: the system clock. Tests set their own.
using Clock = std::function<std::chrono::system_clock::time_point()>;

inline constexpr base::Control kGroupTimedSendTimer = base::Controls::时钟_群定时;
inline constexpr base::Control kFriendTimedSendTimer = base::Controls::时钟_好友定时;
inline constexpr int kGroupTimedSendPeriodMs = 20000;
inline constexpr int kFriendTimedSendPeriodMs = 10000;

// The two timed-send ticks and what they remember between messages: the instant of each listed
// group's last message, by the id of the group's row in 超级列表框_群列表 (a rebuilt group list
// has new ids, so its groups start without one, as its last-message cells start empty). The
// shown time of a message cannot stand in for it: it is China time on a 12-hour clock on some
// machines, so read back it would make an afternoon message twelve hours old.
class TimedSends {
 public:
  explicit TimedSends(Clock clock = {});

  [[nodiscard]] std::chrono::system_clock::time_point Now() const;

  // A message reached the group of that row now.
  void NoteGroupMessage(base::RowId group_row);

  // One tick over 超级列表框_群组_定时规则: every checked rule that is due is marked "已发送"
  // and its send starts on a thread of its own. Fixed-time rules are due in their minute of the
  // day (hour " 24" being 0 o'clock) and made due again by a tick in another minute of their
  // hour, but never fire twice within kFixedTimeRefireGap (a clock set back, the night daylight
  // saving ends, brings their minute round again); an after-silence rule is due once its group has been quiet for its hours and minutes
  // (no message seen yet counts as one now), and made due again by a shorter silence. The test
  // and the mark are one table operation, so two ticks, or a tick and a loader's, never send one
  // rule twice. Leaves 时钟_群定时 at 20 s, or stopped when there are no rules; signed out, it
  // marks nothing and stops the timer (the loader's tick at the next sign-in starts it again).
  void RunGroupTick(const webclient::WebClient& client);
  // The same over 超级列表框_好友_定时规则, whose rules are all fixed-time, with 时钟_好友定时
  // at 10 s.
  void RunFriendTick(const webclient::WebClient& client);
  // The same for that session alone, its sends bound to it: once it has ended the tick marks and
  // sends nothing, and leaves the timer to the session signed in now.
  void RunFriendTick(const webclient::WebClient& client, const webclient::SessionTicket& session);

 private:
  std::optional<std::chrono::system_clock::time_point> LastMessage(base::RowId group_row);
  void ForgetGroupsNotIn(const std::vector<base::Row>& groups);

  Clock clock_;
  // One tick of a family at a time: a tick that read the clock just before another's minute
  // must not reset the status that the other has just set.
  std::mutex group_tick_mutex_, friend_tick_mutex_;
  std::mutex last_message_mutex_;
  std::unordered_map<base::RowId, std::chrono::system_clock::time_point> last_message_;
  // When each fixed-time rule of a family last fired, by its row's id (a refill that keeps a
  // rule keeps its id); a rule gone from the table, or fired longer ago than the gap, is
  // forgotten at the next tick. Each guarded by its family's tick mutex.
  std::unordered_map<base::RowId, std::chrono::system_clock::time_point> group_fired_,
      friend_fired_;
};

// The shortest time between two fires of one fixed-time rule. Between its minute on one day and
// on the next there are at least 22 hours less a minute (a zone that moves its clocks two hours
// forward); its minute comes round again an hour or two later when they go back.
inline constexpr std::chrono::hours kFixedTimeRefireGap{20};

// The status column of a timed family's rule table (the one no rule file stores), or nullopt
// for the other families.
[[nodiscard]] std::optional<int> TimedSendStatusColumn(RuleFamilyId family);

// For a refill of a timed family's rule table: every new rule whose cells equal an old rule's,
// apart from the number, the looked-up user name and the status, takes over that old rule's
// status and row id (each old rule once). So a dialog closed in a rule's minute does not send it
// again, and a send started just before the refill still finds its rule; a changed rule is a
// new one.
void KeepTimedSendStatus(const RuleFamily& family, int status_column,
                         const std::vector<base::Row>& old_rows, std::vector<base::Row>& new_rows);

// The sends of one rule, found by its row's id when they run; a rule gone meanwhile sends
// nothing. Each logs one line per recipient with its result.
void SendGroupTimedMessage(webclient::WebClient& client, base::RowId rule);
void SendFriendTimedMessage(webclient::WebClient& client, base::RowId rule);
base::ThreadId SendGroupTimedMessageThread(const webclient::WebClient& client, base::RowId rule);
// The friend rule's sends are those of the tick's session.
base::ThreadId SendFriendTimedMessageThread(const webclient::WebClient& client, base::RowId rule,
                                            webclient::SessionTicket session);

}  // namespace rules
