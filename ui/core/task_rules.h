#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/table.h"
#include "ui/core/task_runner.h"
#include "webclient/web_client.h"

namespace ui {

// What the task windows do per task, run by the one TaskRunner. The task lists they fill stand
// for the per-window row writers: BuildBulkSendTasks for AddFriendBulkSendTaskRow and
// AddGroupBulkSendTaskRow, BuildInviteTasks for BuildInviteList and AddInviteRow,
// BuildRemoveTasks for AddRemoveMemberTaskRow, BuildFriendRequestTasks for
// AddFriendRequestTaskRow; RunRemoveTask also does DropRemovedMember (the removed member's row
// leaves the member list).

// Which rows of a main list a task window takes.
enum class RowPick { kSelected, kChecked, kAll, kNone };

// What a bulk send sends: the text (whole, or one "<br/>" alternative chosen per recipient) or
// the picture file.
struct BulkSendChoice {
  RowPick pick = RowPick::kNone;  // kAll or kChecked; anything else sends to nobody
  // kAll over a friend list: the friends only, no saved group nor official account.
  bool friends_only = false;
  bool picture = false;
  bool random = false;
  std::string text;
  std::string picture_path;
};

// One task per recipient row that has a user name, in list order.
[[nodiscard]] std::vector<Task> BuildBulkSendTasks(const base::Table& list, int name_column,
                                                   int user_column, const BulkSendChoice& choice);
// Sends one task's text or picture: its log line, done when the service confirmed the send.
[[nodiscard]] TaskOutcome RunBulkSendTask(webclient::WebClient& client, const Task& task);
// The bulk send's closing line, from the number of sends the service confirmed.
[[nodiscard]] std::string BulkSendTailLine(std::size_t sent);
// The pause of an interval box in milliseconds: a plain decimal number of ASCII digits, blanks
// around it allowed; nullopt for anything else (empty, "１０００", "1000ms"), which must not be
// taken for no pause. Past the int range it is that range's end.
[[nodiscard]] std::optional<std::int64_t> IntervalMilliseconds(std::string_view text);
inline constexpr const char* kIntervalNotANumber = "发送间隔请填写数字（毫秒），如 1000";

// The friend rows to invite, as (网名, user name); the selected row gives one task even when
// nothing is selected (its texts empty). Official accounts are invited like any friend.
[[nodiscard]] std::vector<Task> BuildInviteTasks(const base::Table& friends, RowPick pick,
                                                 int selected_row);
[[nodiscard]] std::string RunInviteTask(webclient::WebClient& client, const Task& task,
                                        const std::string& group, const std::string& group_name);

// The member rows to remove, as (网名, user name, group).
[[nodiscard]] std::vector<Task> BuildRemoveTasks(const base::Table& members, RowPick pick,
                                                 int selected_row);
// Removes the member; on success also its row of the member list and its entry of the group's
// record file, which the member view is reloaded from.
[[nodiscard]] std::string RunRemoveTask(webclient::WebClient& client, const Task& task);
// Deletes the member's row of that group from the member list: the list may still hold rows of
// a group shown before, and a member of both groups stays a member of the other. False when
// there is no such row.
bool DropRemovedMember(base::Table& members, const std::string& user_name,
                       const std::string& group);

// The member rows that are no friends yet, as (网名, user name); the signed-in user, who is
// among the members of every group, is left out.
[[nodiscard]] std::vector<Task> BuildFriendRequestTasks(const base::Table& members, RowPick pick,
                                                        int selected_row,
                                                        const std::string& my_user_name);
[[nodiscard]] std::string RunFriendRequestTask(webclient::WebClient& client, const Task& task,
                                               const std::string& verification);

// The user names of the checked friends, official accounts left out, in list order.
[[nodiscard]] std::vector<std::string> CheckedFriendsForGroup(const base::Table& friends);

}  // namespace ui
