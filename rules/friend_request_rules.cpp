#include <optional>
#include <string_view>

#include "base/time_util.h"
#include "rules/friend_message_row.h"
#include "rules/friend_requests.h"
#include "rules/row_worker.h"
#include "webclient/contact_operations.h"
#include "webclient/send_message.h"

namespace rules {
namespace {

namespace verification = base::verification_rule;
constexpr std::string_view kAccepted = "已通过";
constexpr std::string_view kAcceptedAndGreeted = "通过并回复";

// A request the rules accepted: "已通过", or "通过并回复" with the greeting's result after it (the
// acceptance succeeded whatever the greeting did).
bool Accepted(const std::string& state) {
  return state == kAccepted || state.starts_with(kAcceptedAndGreeted);
}

bool Fits(const base::Row& rule, const std::string& greeting) {
  const std::string& expected = rule.cells[verification::kGreeting];
  return expected == "所有内容" || expected == greeting;
}

void AcceptRequest(webclient::WebClient& client, base::RowId row) {
  const std::optional<base::Row> request =
      client.app.tables.超级列表框_好友_监控_验证消息.GetRowById(row);
  if (!request) return;
  (void)webclient::AcceptFriendRequest(client, request->cells[request_row::kUserName],
                                       request->cells[request_row::kTicket]);
}

}  // namespace

void ApplyVerificationRules(webclient::WebClient& client, base::RowId row) {
  base::Table& requests = client.app.tables.超级列表框_好友_监控_验证消息;
  const base::Table& rules = client.app.tables.超级列表框_好友_智能处理规则;
  const std::optional<base::Row> first = requests.GetRowById(row);
  if (!first) return;
  const std::string greeting = first->cells[request_row::kGreeting];
  // The rules as they stand now, walked whole: a refill by the dialog meanwhile moves no rule
  // under the walk, which would then accept or greet twice or pass one by.
  for (const base::Row& rule : rules.GetAllRows()) {
    if (WorkerStopping()) return;
    if (rule.check != 1 || !Fits(rule, greeting)) continue;
    // Each acceptance reads the request again: one the user deleted is accepted no more.
    const std::optional<base::Row> request = requests.GetRowById(row);
    if (!request) return;
    const std::string& user_name = request->cells[request_row::kUserName];
    const std::string result =
        webclient::AcceptFriendRequest(client, user_name, request->cells[request_row::kTicket]);
    client.app.port.AppendLine(kFriendLog, "自动通过 " + request->cells[request_row::kNickName] +
                                               " 加好友验证" + result + " " +
                                               base::CurrentLogTime());
    if (result != "成功") {
      (void)requests.SetCellById(row, request_row::kState, "通过失败");
      continue;
    }
    (void)requests.SetCellById(row, request_row::kState, std::string(kAccepted));
    if (rule.cells[verification::kKind] == kAcceptedAndGreeted) {
      const std::string sent =
          webclient::SendTextMessage(client, rule.cells[verification::kReply], user_name);
      (void)requests.SetCellById(row, request_row::kState, std::string(kAcceptedAndGreeted) + sent);
    }
  }
}

base::ThreadId ApplyVerificationRulesThread(const webclient::WebClient& client, base::RowId row) {
  return StartRowWorker(client, "friend-request rules", &ApplyVerificationRules, row);
}

base::ThreadId AcceptFriendRequestThread(const webclient::WebClient& client, base::RowId row) {
  return StartRowWorker(client, "friend-request acceptance", &AcceptRequest, row);
}

void AcceptSelectedFriendRequest(const webclient::WebClient& client, base::RowId row) {
  const std::optional<base::Row> request =
      client.app.tables.超级列表框_好友_监控_验证消息.GetRowById(row);
  if (request && Accepted(request->cells[request_row::kState])) {
    client.app.port.SetText(base::Controls::标签_提示, "已通过验证，无需再次操作....");
    base::FlashPromptLabel(client.app.port);
    return;
  }
  (void)AcceptFriendRequestThread(client, row);
}

}  // namespace rules
