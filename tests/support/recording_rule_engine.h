/*
 * Records each rule-engine call a web-client test makes as a list of strings, the method name
 * first, and keeps them under a mutex so worker threads can call while the test reads. Each
 * override appends its entry through Add before it forwards the call to the optional wrapped
 * engine, so the entry is present even while the forwarded call runs or blocks. Tests read the
 * record either as Calls, a copied snapshot, or as Names, only the first string of each entry.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "webclient/rule_engine.h"

namespace testing_support {

// Stands in for the rule engine in web-client tests: every call becomes one entry, its name
// followed by its arguments. Given an engine, it hands every call on to it after recording.
class RecordingRuleEngine : public webclient::RuleEngine {
 public:
  using Call = std::vector<std::string>;

  // With no wrapped engine, every call is only recorded.
  RecordingRuleEngine() = default;
  // Owns the wrapped engine, which lives as long as this recorder.
  explicit RecordingRuleEngine(std::unique_ptr<webclient::RuleEngine> next)
      : next_(std::move(next)) {}

  void HandleFriendMessage(const std::string& sender, const std::string& receiver,
                           const std::string& text, const std::string& time,
                           const std::string& media_address) override {
    Add({"HandleFriendMessage", sender, receiver, text, time, media_address});
    if (next_) next_->HandleFriendMessage(sender, receiver, text, time, media_address);
  }
  void HandleGroupMessage(const std::string& sender, const std::string& group,
                          const std::string& text, const std::string& time,
                          const std::string& media_address,
                          std::optional<std::int64_t> sent_second) override {
    // sent_second is passed on but not recorded, so the entry holds five arguments after the name.
    Add({"HandleGroupMessage", sender, group, text, time, media_address});
    if (next_) next_->HandleGroupMessage(sender, group, text, time, media_address, sent_second);
  }
  void HandleFriendRequestMessage(const std::string& element) override {
    Add({"HandleFriendRequestMessage", element});
    if (next_) next_->HandleFriendRequestMessage(element);
  }
  void HandleTransferMessage(const std::string& from, const std::string& to,
                             const std::string& content, const std::string& time) override {
    Add({"HandleTransferMessage", from, to, content, time});
    if (next_) next_->HandleTransferMessage(from, to, content, time);
  }
  void HandleSystemMessage(const std::string& from, const std::string& to,
                           const std::string& content, const std::string& time,
                           const std::string& reply) override {
    Add({"HandleSystemMessage", from, to, content, time, reply});
    if (next_) next_->HandleSystemMessage(from, to, content, time, reply);
  }
  void LoadGroupRuleFamilies() override {
    Add({"LoadGroupRuleFamilies"});
    if (next_) next_->LoadGroupRuleFamilies();
  }
  void StartChatCommandRulesLoad() override {
    Add({"StartChatCommandRulesLoad"});
    if (next_) next_->StartChatCommandRulesLoad();
  }
  void ReloadFriendRuleFamilies(const webclient::SessionTicket& session) override {
    // The session is passed on but not recorded; the entry is the name alone.
    Add({"ReloadFriendRuleFamilies"});
    if (next_) next_->ReloadFriendRuleFamilies(session);
  }
  void RunGroupTimedSendTick() override {
    Add({"RunGroupTimedSendTick"});
    if (next_) next_->RunGroupTimedSendTick();
  }
  void RunFriendTimedSendTick() override {
    Add({"RunFriendTimedSendTick"});
    if (next_) next_->RunFriendTimedSendTick();
  }
  void RenameGroupInRuleFiles(const std::string& group_user_name,
                              const std::string& new_name) override {
    Add({"RenameGroupInRuleFiles", group_user_name, new_name});
    if (next_) next_->RenameGroupInRuleFiles(group_user_name, new_name);
  }
  // One entry: the name, then each rename's user name and new name.
  void RenameGroupsInRuleFiles(const std::vector<webclient::ConfirmedGroupRename>& renames,
                               const std::vector<base::Row>& groups_before) override {
    // groups_before is passed on but not recorded. For example, two renames give an entry of five
    // strings: the name, then user name and new name twice.
    Call call{"RenameGroupsInRuleFiles"};
    for (const webclient::ConfirmedGroupRename& rename : renames) {
      call.push_back(rename.user_name);
      call.push_back(rename.new_name);
    }
    Add(std::move(call));
    if (next_) next_->RenameGroupsInRuleFiles(renames, groups_before);
  }

  // Returns a copy taken under the lock, so later calls from workers do not change what the test
  // holds.
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    // front() always has a value because every entry is built with the method name as its first
    // string.
    for (const Call& call : calls_) names.push_back(call.front());
    return names;
  }

 private:
  void Add(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::unique_ptr<webclient::RuleEngine> next_;
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace testing_support
