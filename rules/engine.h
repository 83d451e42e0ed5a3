#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/table.h"
#include "rules/member_nick_names.h"
#include "rules/rule_loaders.h"
#include "rules/timed_sends.h"
#include "webclient/rule_engine.h"
#include "webclient/session_scope.h"
#include "webclient/web_client.h"

namespace rules {

// The rule engine as the web client sees it. It owns the web client its workers send through:
// the program state and the engine itself, both of which outlive every worker (the thread host
// joins them first).
class Engine : public webclient::RuleEngine {
 public:
  explicit Engine(base::AppState& app, Clock clock = {})
      : app_(app), client_{app, *this}, timed_sends_(std::move(clock)) {}

  [[nodiscard]] const webclient::WebClient& Client() const { return client_; }

  // A private-chat message from the synchronisation loop, which never marks red packets.
  void HandleFriendMessage(const std::string& sender, const std::string& receiver,
                           const std::string& text, const std::string& time,
                           const std::string& media_address) override;
  // Lists one private-chat message in 超级列表框_好友_聊天消息 and returns the new row's id.
  // `sender` and `receiver` are user names, shown by the friend's nick name and "我" for the
  // user; `red_packet` "红包" marks a red-packet notice. A friend's message lights the friend lamp
  // (and, marked, shows the red-packet banner). A text beginning with "#" goes to the chat
  // commands, whoever sent it; any other text from a friend to the friend auto-reply worker.
  // While the chat window is open the message is added to its list as well.
  base::RowId HandleFriendMessage(const std::string& sender, const std::string& receiver,
                                  const std::string& text, const std::string& time,
                                  const std::string& media_address, const std::string& red_packet);
  // Lists a friend request (its AddMsgList element as the reply wrote it) in
  // 超级列表框_好友_监控_验证消息 and, unless the user sent it, starts the friend-request rules.
  void HandleFriendRequestMessage(const std::string& element) override;

  // Lists a transfer or refund notice (type 49) in 超级列表框_转帐_实时消息 as "收入" (from
  // anyone but the user) or "支出"; any other type-49 message is neither listed nor acted on. An
  // incoming one lights the transfer lamp, flashes the two transfer banners and, when its amount
  // reads as money, starts the transfer auto-reply on its row and, for a payment (not a refund),
  // the invitation and the prepaid-code sale; an amount that does not is logged instead.
  void HandleTransferMessage(const std::string& from, const std::string& to,
                             const std::string& content, const std::string& time) override;
  // A system notice (the reply it came in is not needed). A friend's goes to the friend intake;
  // of a group's, a rename is listed and checked by the group-name lock, and a join lists one
  // line per invited member, raises the group's member count, stores each invitation in the
  // member database and records each new member; an invitation by someone else then goes
  // through the member lock. Any other group notice is not listed. A notice holding "红包" is
  // handed on marked as a red-packet notice.
  void HandleSystemMessage(const std::string& from, const std::string& to,
                           const std::string& content, const std::string& time,
                           const std::string& reply) override;

  // A group message from the synchronisation loop, which never marks red packets.
  void HandleGroupMessage(const std::string& sender, const std::string& group,
                          const std::string& text, const std::string& time,
                          const std::string& media_address,
                          std::optional<std::int64_t> sent_second) override;
  // Lists one group message in 超级列表框_群组_实时消息 and returns the new row's id. `sender`
  // and `group` are user names; `red_packet` "红包" marks a red-packet notice. A member's message
  // lights the group lamp (and, marked, shows the red-packet banner); the group's row in
  // 超级列表框_群列表 gets the last speaker, time and text. Then, for a text not beginning with
  // "#", the group auto-reply, advertisement filter and flood guard workers start on the row
  // unless the user sent it; a text beginning with "#" goes to the chat commands, whoever sent
  // it. While the chat window is open the message is added to its list as well.
  // A row the system-message intake composes (a rename notice, a line per invited member) holds
  // no member's words: it passes the group auto-reply only (a welcome reply answers it), never
  // the advertisement filter, the flood guard or the chat commands, so that nobody is removed
  // for the group's name in a join line or for inviting several people at once.
  // The row keeps the second the message was sent, `sent_second` (its CreateTime), or, without
  // one or with 0, the second it arrived by the engine's clock: the flood guard counts by it.
  enum class RowKind { kMessage, kComposed };
  base::RowId HandleGroupMessage(const std::string& sender, const std::string& group,
                                 const std::string& text, const std::string& time,
                                 const std::string& media_address, const std::string& red_packet,
                                 RowKind kind = RowKind::kMessage,
                                 std::optional<std::int64_t> sent_second = std::nullopt);

  // At the end of the group read: the group families, then the chat-command rules again, whose
  // group rules can only find their groups now.
  void LoadGroupRuleFamilies() override;
  void StartChatCommandRulesLoad() override;
  void ReloadFriendRuleFamilies(const webclient::SessionTicket& session) override;
  void RenameGroupInRuleFiles(const std::string& group_user_name,
                              const std::string& new_name) override;
  void RenameGroupsInRuleFiles(const std::vector<webclient::ConfirmedGroupRename>& renames,
                               const std::vector<base::Row>& groups_before) override;

  // The timed-send ticks (RunGroupTimedSendTick, RunFriendTimedSendTick), on the calling thread;
  // the same for the loaders to run at their end.
  void RunGroupTimedSendTick() override;
  void RunFriendTimedSendTick() override;
  [[nodiscard]] TimedSendTicks Ticks();

 private:
  // Starts the chat-command worker on a row of the friend or the group real-time list.
  void StartChatCommand(base::Table& list, base::RowId row);
  // After renames reached the rule files: the rules in use follow them in place, under the lock
  // of the rule tables' refills the caller took before the files changed; then, with it
  // released, the tables of the rewritten families are refilled from their files.
  void FollowRenamesInRuleTables(std::span<const RuleFamilyId> rewritten,
                                 std::span<const base::GroupRenameLog::Rename> renames,
                                 std::span<const base::Row> groups_before,
                                 std::unique_lock<std::mutex> refill);

  base::AppState& app_;
  webclient::WebClient client_;
  MemberNickNames nick_names_;
  TimedSends timed_sends_;
};

}  // namespace rules
