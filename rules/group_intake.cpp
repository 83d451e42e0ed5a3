// The group message intake of the rule engine.
#include "rules/engine.h"

#include <chrono>

#include "base/tables.h"
#include "rules/group_advertisement_rules.h"
#include "rules/group_answer_rules.h"
#include "rules/group_harass_rules.h"
#include "rules/group_message_row.h"
#include "rules/intake_display.h"
#include "rules/member_removals.h"

namespace rules {
namespace {

constexpr const char* kOwnName = "我";

}  // namespace

void Engine::HandleGroupMessage(const std::string& sender, const std::string& group,
                                const std::string& text, const std::string& time,
                                const std::string& media_address,
                                std::optional<std::int64_t> sent_second) {
  (void)HandleGroupMessage(sender, group, text, time, media_address, std::string(),
                           RowKind::kMessage, sent_second);
}

base::RowId Engine::HandleGroupMessage(const std::string& sender, const std::string& group,
                                       const std::string& text, const std::string& time,
                                       const std::string& media_address,
                                       const std::string& red_packet, RowKind kind,
                                       std::optional<std::int64_t> sent_second) {
  base::Table& groups = app_.tables.超级列表框_群列表;
  const std::optional<base::Row> group_row =
      group.empty() ? std::nullopt : groups.FindRowWhere(base::group_list::kUserName, group);
  const std::string group_name =
      group_row ? group_row->cells[base::group_list::kName] : std::string();

  // The user is told apart by user name: a member who calls himself 我 is still a member.
  const bool own = sender == app_.state.session.Get().MyUserName;
  const std::string nick = own ? kOwnName : nick_names_.Find(app_.paths, group, sender);

  // Without a readable send time in the reply, the message is taken to be sent the second it
  // arrived: messages are handed on within moments of being sent. A stamp of 0 is no send time
  // either (no message is sent in 1970's first second): counted as one, every such message of a
  // member would fall in the same second, however far apart they came.
  const std::int64_t second =
      sent_second && *sent_second != 0
          ? *sent_second
          : static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(timed_sends_.Now()));

  base::Table& list = app_.tables.超级列表框_群组_实时消息;
  const bool composed = kind == RowKind::kComposed;
  const base::RowId row = list.AppendNumberedRow(
      base::CellsByName({{base::group_row::kSenderNick, nick},
                         {base::group_row::kGroupName, group_name},
                         {base::group_row::kText, text},
                         {base::group_row::kTime, time},
                         {base::group_row::kGroup, group},
                         {base::group_row::kMedia, media_address},
                         {base::group_row::kSender, sender},
                         {base::group_row::kMessageSender, composed ? std::string() : sender},
                         {base::group_row::kSecond, std::to_string(second)}}));
  const bool command = !composed && text.starts_with('#');
  // A reply is what the sender waits for: its worker starts before the rest is shown.
  if (!command && !own) (void)ApplyGroupAnswerRulesThread(client_, row, group);

  if (!own) {
    SetGroupMessageLamp(app_.port, 1);
    if (red_packet == "红包") {
      app_.port.SetText(base::Controls::标签_帐户提示, "天啊！" + nick + " 给您发红包啦");
      (void)FlashAccountBanner(app_);
    }
  }
  if (group_row) {
    (void)groups.SetCellsWhere(base::group_list::kUserName, group,
                               {{base::group_list::kLastSpeaker, nick},
                                {base::group_list::kLastTime, time},
                                {base::group_list::kLastText, text}});
    timed_sends_.NoteGroupMessage(group_row->id);
  }

  if (command) StartChatCommand(list, row);
  // A command is a member's message all the same: starting one with "#" passes no guard. The
  // user's own messages are never judged, nor are the rows composed from a notice.
  if (!own && !composed) {
    // A sender flagged by both guards is removed, and announced, once.
    const auto removals = std::make_shared<MemberRemovals>();
    (void)ApplyGroupAdvertisementRulesThread(client_, row, group, removals);
    (void)ApplyGroupHarassRulesThread(client_, row, group, removals);
  }

  if (app_.state.ChatWindowExists.load() == 1) AppendChatContentRow(app_, nick, text, "成功", time);
  return row;
}

}  // namespace rules
