/*
 * Turns rows of the friend and member lists into Task lists for the task windows, and carries out
 * one task at a time against the web client, returning the log line. The builders take rows
 * through PickRows and read them through the bounds-checked Cell, copying only the columns their
 * window needs. The Run functions are the per-task actions, and RunRemoveTask is the only one that
 * also changes the member table and the group's record.
 */
#include "ui/core/task_rules.h"

#include <functional>
#include <optional>

#include "base/tables.h"
#include "base/text.h"
#include "base/time_util.h"
#include "webclient/contact_operations.h"
#include "webclient/friend_list.h"
#include "webclient/member_records.h"
#include "webclient/send_message.h"

namespace ui {
namespace {

// Only this exact result counts as a done send; any other result text still goes into the log
// line.
constexpr const char* kSent = "成功！";  // what a send the service confirmed returns
// These are the mode arguments of UpdateChatRoomMember: the invite uses 1 and the removal uses 2.
constexpr int kRemoveMode = 2;
constexpr int kAddMode = 1;

// A row shorter than the column reads as an empty cell.
std::string Cell(const base::Row& row, int column) {
  return column < static_cast<int>(row.cells.size()) ? row.cells[column] : std::string();
}

// Cell(row, column) == text, without copying the cell.
bool CellIs(const base::Row& row, int column, const std::string& text) {
  // Out of range, the cell counts as empty, so this matches exactly as Cell would: an empty text
  // matches and any other does not.
  return column < static_cast<int>(row.cells.size()) ? row.cells[column] == text : text.empty();
}

// The rows a pick takes, in list order. The selected row is taken even when there is none: a
// row of empty cells then stands for it.
std::vector<base::Row> PickRows(const base::Table& list, RowPick pick, int selected_row) {
  std::vector<base::Row> rows;
  switch (pick) {
    case RowPick::kSelected:
      // With no such row (for example -1), one row of no cells is taken, and every Cell read on it
      // is empty.
      rows.push_back(list.GetRow(selected_row).value_or(base::Row{}));
      break;
    case RowPick::kChecked:
      // The few checked rows only: a copy of a list of every group's members would keep the
      // window waiting.
      rows = list.GetRowsWhere([](const base::Row& row) { return row.check != 0; });
      break;
    case RowPick::kAll:
      rows = list.GetAllRows();
      break;
    case RowPick::kNone:
      break;
  }
  return rows;
}

}  // namespace

std::vector<Task> BuildBulkSendTasks(const base::Table& list, int name_column, int user_column,
                                     const BulkSendChoice& choice) {
  std::vector<Task> tasks;
  // kSelected would take one empty row and kNone takes none, so both give no tasks.
  if (choice.pick != RowPick::kAll && choice.pick != RowPick::kChecked) return tasks;
  // -1 is passed because neither of the allowed picks reads the selected row.
  for (const base::Row& row : PickRows(list, choice.pick, -1)) {
    // Rows with no user name cannot be addressed, so they give no task.
    if (Cell(row, user_column).empty()) continue;
    // The friend filter applies only to kAll; checked rows were picked by hand and all of them are
    // sent to.
    if (choice.friends_only && choice.pick == RowPick::kAll && !webclient::IsFriendRow(row.cells))
      continue;
    Task task{.name = Cell(row, name_column), .user_name = Cell(row, user_column)};
    if (choice.picture) {
      task.content = choice.picture_path;
      task.kind = "发送图片";
    } else {
      // With random, each task draws its own alternative, so recipients can get different texts.
      task.content = choice.random ? base::PickRandomAlternative(choice.text) : choice.text;
      task.kind = "发送文本";
    }
    tasks.push_back(std::move(task));
  }
  return tasks;
}

TaskOutcome RunBulkSendTask(webclient::WebClient& client, const Task& task) {
  const std::string result =
      task.kind == "发送文本" ? webclient::SendTextMessage(client, task.content, task.user_name)
                              : webclient::SendImageMessage(client, task.content, task.user_name);
  // The result follows the name directly: a name "A" with result kSent gives "发送：A成功！内容为：…".
  return {.line = "发送：" + task.name + result + "内容为：" + task.content + "\r\n",
          .done = result == kSent};
}

std::string BulkSendTailLine(std::size_t sent) {
  return "所有群发任务完成！共计发送了：" + std::to_string(sent) + " 位好友..." +
         base::CurrentLogTime();
}

std::optional<std::int64_t> IntervalMilliseconds(std::string_view text) {
  // Blanks are trimmed before parsing, and a failed parse stays nullopt rather than becoming 0, so
  // a bad box is refused instead of meaning no pause.
  const std::optional<int> value = base::PlainCount(base::TrimBlanks(text));
  if (!value) return std::nullopt;
  return *value;
}

std::vector<Task> BuildInviteTasks(const base::Table& friends, RowPick pick, int selected_row) {
  std::vector<Task> tasks;
  for (const base::Row& row : PickRows(friends, pick, selected_row))
    tasks.push_back({.name = Cell(row, base::friend_list::kName),
                     .user_name = Cell(row, base::friend_list::kUserName)});
  return tasks;
}

std::string RunInviteTask(webclient::WebClient& client, const Task& task, const std::string& group,
                          const std::string& group_name) {
  const std::string result =
      webclient::UpdateChatRoomMember(client, task.user_name, group, kAddMode);
  return "邀请好友：" + task.name + " 到群 " + group_name + " " + result + "....\r\n";
}

std::vector<Task> BuildRemoveTasks(const base::Table& members, RowPick pick, int selected_row) {
  std::vector<Task> tasks;
  for (const base::Row& row : PickRows(members, pick, selected_row))
    tasks.push_back({.name = Cell(row, base::member_list::kName),
                     .user_name = Cell(row, base::member_list::kUserName),
                     .group = Cell(row, base::member_list::kGroupUserName)});
  return tasks;
}

bool DropRemovedMember(base::Table& members, const std::string& user_name,
                       const std::string& group) {
  // One look through the list, which a removal of many checked members repeats for each: no
  // index of the whole list is built for a single row.
  return members.DeleteRowsWhere(
             [&](const base::Row& row) {
               // Both columns must match, so the same user's rows of another group stay; the limit
               // of 1 stops at the first match.
               return CellIs(row, base::member_list::kUserName, user_name) &&
                      CellIs(row, base::member_list::kGroupUserName, group);
             },
             1) == 1;
}

std::string RunRemoveTask(webclient::WebClient& client, const Task& task) {
  const std::string result =
      webclient::UpdateChatRoomMember(client, task.user_name, task.group, kRemoveMode);
  // Only this exact result drops the row and the record entry; any other result leaves both in
  // place.
  if (result == "成功") {
    DropRemovedMember(client.app.tables.超级列表框_群成员, task.user_name, task.group);
    // The member view is read again from the record when the group is shown: without the
    // member there, the removed one would come back. One step, so that a join recorded
    // meanwhile stays.
    (void)webclient::UpdateMemberRecord(
        client.app.paths, task.group, [&](std::vector<webclient::MemberRecordEntry>& record) {
          // Returns whether any entry was erased; this is false when the member was not in the
          // record.
          return std::erase_if(record, [&](const webclient::MemberRecordEntry& entry) {
                   return entry.UserName == task.user_name;
                 }) > 0;
        });
  }
  return "移出：" + task.name + " " + result + "\r\n";
}

std::vector<Task> BuildFriendRequestTasks(const base::Table& members, RowPick pick,
                                          int selected_row, const std::string& my_user_name) {
  std::vector<Task> tasks;
  // Rows already marked "是" are skipped, and the own user name is left out only when it is known,
  // so an empty name filters out nothing.
  for (const base::Row& row : PickRows(members, pick, selected_row))
    if (Cell(row, base::member_list::kIsFriend) != "是" &&
        (my_user_name.empty() || Cell(row, base::member_list::kUserName) != my_user_name))
      tasks.push_back({.name = Cell(row, base::member_list::kName),
                       .user_name = Cell(row, base::member_list::kUserName)});
  return tasks;
}

std::string RunFriendRequestTask(webclient::WebClient& client, const Task& task,
                                 const std::string& verification) {
  return "添加：" + task.name + " 发送" +
         webclient::SendFriendRequest(client, task.user_name, verification) + "\r\n";
}

std::vector<std::string> CheckedFriendsForGroup(const base::Table& friends) {
  std::vector<std::string> user_names;
  // This reads the check marks over all rows rather than through PickRows, and skips rows whose
  // remark is "公众号".
  for (const base::Row& row : friends.GetAllRows())
    if (row.check != 0 && Cell(row, base::friend_list::kRemark) != "公众号")
      user_names.push_back(Cell(row, base::friend_list::kUserName));
  return user_names;
}

}  // namespace ui
