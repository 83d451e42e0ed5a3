#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/table.h"

namespace webclient {

class SessionTicket;

// A group rename the service confirmed: the group, by its user name, and the name it has now.
struct ConfirmedGroupRename {
  std::string user_name;
  std::string new_name;
};

// What the web client asks of the rule engine, which lies above it: the intakes that the
// synchronisation loop dispatches to, the loaders that fill the rule tables after the lists they
// look names up in, and the rewrite of the rule files after a group rename. The rule engine
// implements it; tests use a recording one.
class RuleEngine {
 public:
  virtual ~RuleEngine() = default;

  // Intakes, called on the synchronisation thread, one message at a time.
  virtual void HandleFriendMessage(const std::string& sender, const std::string& receiver,
                                   const std::string& text, const std::string& time,
                                   const std::string& media_address) = 0;
  // `sent_second` is the second the message was sent (its CreateTime as seconds since 1970
  // UTC), nullopt when the reply gave no readable one; `time` is how it is shown.
  virtual void HandleGroupMessage(const std::string& sender, const std::string& group,
                                  const std::string& text, const std::string& time,
                                  const std::string& media_address,
                                  std::optional<std::int64_t> sent_second) = 0;
  // The message's own element of AddMsgList, exactly as it stands in the reply.
  virtual void HandleFriendRequestMessage(const std::string& element) = 0;
  virtual void HandleTransferMessage(const std::string& from, const std::string& to,
                                     const std::string& content, const std::string& time) = 0;
  virtual void HandleSystemMessage(const std::string& from, const std::string& to,
                                   const std::string& content, const std::string& time,
                                   const std::string& reply) = 0;

  // At the end of the group read, on the calling thread and in this order: group auto-reply,
  // group timed sends, flood guard, advertisement filter, transfer invitations, group-name lock,
  // member lock, each into its main rule table.
  virtual void LoadGroupRuleFamilies() = 0;
  // The chat-command rules into their main rule table, on a thread of their own.
  virtual void StartChatCommandRulesLoad() = 0;
  // After the friend list of `session` is filled, while it lasts: the chat-command rules on this
  // thread, the friend auto-reply and friend timed-send loaders on threads; the friend timed-send
  // tick runs once the timed rules are refilled with this session's user names, and only while
  // that session lasts. Nothing once it has ended.
  virtual void ReloadFriendRuleFamilies(const SessionTicket& session) = 0;

  // The timed-send ticks, run by the main window's timers on a worker of their own.
  virtual void RunGroupTimedSendTick() = 0;
  virtual void RunFriendTimedSendTick() = 0;

  // After the service renamed a group: its old name becomes the new one in the group rule files,
  // and the rule tables of those families are refilled from them.
  virtual void RenameGroupInRuleFiles(const std::string& group_user_name,
                                      const std::string& new_name) = 0;
  // The same for renames made one after another at one moment, in the order the service
  // confirmed them, which the group list already shows: each file is rewritten once, and each
  // rule follows the renames of the group it was bound to in `groups_before` (the group list
  // before the first of them), so that two groups that swap names keep their own rules.
  virtual void RenameGroupsInRuleFiles(const std::vector<ConfirmedGroupRename>& renames,
                                       const std::vector<base::Row>& groups_before) = 0;
};

}  // namespace webclient
