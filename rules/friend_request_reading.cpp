#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/tables.h"
#include "base/text.h"
#include "base/time_util.h"
#include "rules/friend_requests.h"

namespace rules {
namespace {

// The piece between the markers is JSON string text, escapes and all ("\u2005", "\/"). The
// table holds what it says, so that a name reads as sent and the ticket goes back to the service
// as the service handed it out. A piece that is no string text (cut short by a damaged reply)
// stays as it was cut.
std::string Between(const std::string& element, std::string_view left, std::string_view right) {
  const std::string piece = base::GetTextBetween(element, left, right);
  if (piece.find('\\') == std::string::npos) return piece;
  const auto decoded =
      nlohmann::json::parse("\"" + base::RepairJsonText(piece) + "\"", nullptr, false);
  return decoded.is_string() ? decoded.get<std::string>() : piece;
}

// The XML attributes end at their escaped closing quote: a backslash inside the value is one of
// its own escapes, not its end.
std::string Attribute(const std::string& element, std::string_view name) {
  return Between(element, std::string(name) + "=\\#引号", "\\#引号");
}

std::string Member(const std::string& element, std::string_view key) {
  return Between(element, "#引号" + std::string(key) + "#引号: #引号", "#引号");
}

std::string SexName(const std::string& code) {
  if (code == "1") return "男";
  if (code == "2") return "女";
  if (code == "0" || code.empty()) return "妖";
  return code;
}

}  // namespace

FriendRequest ReadFriendRequest(const std::string& element) {
  FriendRequest request;
  request.user_name = Member(element, "UserName");
  request.nick_name = Attribute(element, "fromnickname");
  request.greeting = Attribute(element, "content");
  std::string stamp = base::GetTextBetween(element, "CreateTime#引号:", ",");
  std::erase(stamp, ' ');
  request.time = base::FormatMessageTime(stamp);
  request.ticket = Member(element, "Ticket");
  request.account = Attribute(element, "fromusername");
  request.place = Member(element, "Province") + Member(element, "City");
  request.sex = SexName(Attribute(element, "sex"));
  return request;
}

std::vector<std::string> FriendRequestCells(const FriendRequest& request) {
  namespace row = base::request_row;
  return base::CellsByName({{row::kNickName, request.nick_name},
                            {row::kAccount, request.account},
                            {row::kSex, request.sex},
                            {row::kPlace, request.place},
                            {row::kGreeting, request.greeting},
                            {row::kTime, request.time},
                            {row::kUserName, request.user_name},
                            {row::kTicket, request.ticket},
                            {row::kState, "未处理"}});
}

}  // namespace rules
