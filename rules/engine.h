#pragma once

#include <string>

#include "base/app_state.h"
#include "webclient/rule_engine.h"

namespace rules {

// The rule engine as the web client sees it.
class Engine : public webclient::RuleEngine {
 public:
  explicit Engine(base::AppState& app) : app_(app) {}

  // The message intakes. No rule answers a message yet: each takes its message and does
  // nothing with it (the README says so).
  void HandleFriendMessage(const std::string& sender, const std::string& receiver,
                           const std::string& text, const std::string& time,
                           const std::string& media_address) override;
  void HandleGroupMessage(const std::string& sender, const std::string& group,
                          const std::string& text, const std::string& time,
                          const std::string& media_address) override;
  void HandleFriendRequestMessage(const std::string& element) override;
  void HandleTransferMessage(const std::string& from, const std::string& to,
                             const std::string& content, const std::string& time) override;
  void HandleSystemMessage(const std::string& from, const std::string& to,
                           const std::string& content, const std::string& time,
                           const std::string& reply) override;

  void LoadGroupRuleFamilies() override;
  void StartChatCommandRulesLoad() override;
  void ReloadFriendRuleFamilies() override;
  void RenameGroupInRuleFiles(const std::string& group_user_name,
                              const std::string& new_name) override;

 private:
  base::AppState& app_;
};

}  // namespace rules
