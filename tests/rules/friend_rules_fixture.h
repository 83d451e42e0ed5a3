#pragma once

#include <string>
#include <vector>

#include "group_rules_fixture.h"

namespace rules_testing {

// The group rule fixture's signed-in session with friends in the hidden full friend list:
// 小明 @f1, 李四 @f2 and @wo, a friend who calls himself 我. Accepting a friend request is
// configured against the fake service.
class FriendRulesFixture : public GroupRulesFixture {
 protected:
  FriendRulesFixture() {
    auto& friends = app().tables.超级列表框_好友_列表_后台;
    friends.AppendRow({"1", "小明", "", "xm", "男", "", "", "@f1", ""});
    friends.AppendRow({"2", "李四", "", "ls", "女", "", "", "@f2", ""});
    friends.AppendRow({"3", "我", "", "wo", "男", "", "", "@wo", ""});
    app().settings.accept_friend_url =
        "https://" + hosts().main_web + "/cgi-bin/mmwebwx-bin/webwxverifyuser?r={时间戳}";
    app().settings.accept_friend_body =
        R"({"BaseRequest":{"Uin":"{Uin}","DeviceID":"{DeviceID}"},"Opcode":3,)"
        R"("VerifyUserList":[{"Value":"{UserName}","VerifyUserTicket":"{Ticket}"}],"skey":"{Skey}"})";
  }

  // A friend auto-reply rule as the loader fills it: target, keyword, match, type, content,
  // mode, the target friend's user name.
  void AddFriendRule(const std::vector<std::string>& cells, int check = 1) {
    std::vector<std::string> row{"1"};
    row.insert(row.end(), cells.begin(), cells.end());
    app().tables.超级列表框_好友_回复规则.AppendRow(row, check);
  }

  // The acceptances the service was asked for, as "user name ticket".
  std::vector<std::string> Acceptances() const {
    std::vector<std::string> accepted;
    for (const auto& request : server.RequestsTo(fake::kVerifyUserPath)) {
      const nlohmann::json body = nlohmann::json::parse(request.body);
      EXPECT_EQ(body["Opcode"], 3);
      const nlohmann::json& user = body["VerifyUserList"][0];
      accepted.push_back(user["Value"].get<std::string>() + " " +
                         user["VerifyUserTicket"].get<std::string>());
    }
    return accepted;
  }
};

}  // namespace rules_testing
