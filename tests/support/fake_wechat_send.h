#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_https_server.h"

namespace testing_support::fake_send {

// The sending, contact-list and group/contact-operation requests of the fake web service,
// answered in the service's own text layout: one member per line, `"Key": value`, LF, no
// indentation, array elements of objects separated by "\n,".

inline constexpr char kSendMsgPath[] = "/cgi-bin/mmwebwx-bin/webwxsendmsg";
inline constexpr char kUploadPath[] = "/cgi-bin/mmwebwx-bin/webwxuploadmedia";
inline constexpr char kSendMsgImgPath[] = "/cgi-bin/mmwebwx-bin/webwxsendmsgimg";
inline constexpr char kGetContactPath[] = "/cgi-bin/mmwebwx-bin/webwxgetcontact";
inline constexpr char kUpdateChatRoomPath[] = "/cgi-bin/mmwebwx-bin/webwxupdatechatroom";
inline constexpr char kOplogPath[] = "/cgi-bin/mmwebwx-bin/webwxoplog";
inline constexpr char kVerifyUserPath[] = "/cgi-bin/mmwebwx-bin/webwxverifyuser";

// A JSON value written in the service's layout.
[[nodiscard]] std::string ServiceText(const nlohmann::ordered_json& value);

// A reply whose BaseResponse carries this Ret, plus the members given.
[[nodiscard]] std::string RetText(int ret, const nlohmann::ordered_json& more = {});
// webwxsendmsg / webwxsendmsgimg: Ret, MsgID and LocalID.
[[nodiscard]] std::string SendMsgText(int ret);
// webwxuploadmedia: Ret and the MediaId (empty: the member is left out, as a refusal does).
[[nodiscard]] std::string UploadText(const std::string& media_id, int ret = 0);

// One contact record of webwxgetcontact.
struct FakeContact {
  std::string UserName, NickName, RemarkName, Alias;
  std::string Sex = "1";  // written bare, as the service writes the number
  std::string Province, City, Signature;
  std::string seq;  // empty: an avatar address without "?seq="
  std::string KeyWord;
};
[[nodiscard]] nlohmann::ordered_json ContactRecord(const FakeContact& contact);
// A webwxgetcontact reply listing these contacts.
[[nodiscard]] std::string ContactListText(const std::vector<FakeContact>& contacts);

// Every request of these operations answered with Ret `ret`; the upload names `media_id`.
void ScriptAll(FakeHttpsServer& server, int ret = 0, const std::string& media_id = "@crypt_m1");

// One part of a multipart/form-data body.
struct FormPart {
  std::vector<std::string> header_lines;  // the lines between the boundary and the empty line
  std::string value;                      // the bytes before the part's closing CR LF
};
struct FormBody {
  std::string preamble;         // the bytes before the first boundary line
  std::vector<FormPart> parts;  // in order
  bool closed = false;          // the closing boundary line and its CR LF end the body
};
// Splits a body by the boundary its Content-Type declared ("boundary=" value).
[[nodiscard]] FormBody ParseFormBody(std::string_view body, std::string_view boundary);
// The form name of a part ("name=" in its Content-Disposition line).
[[nodiscard]] std::string PartName(const FormPart& part);

}  // namespace testing_support::fake_send
