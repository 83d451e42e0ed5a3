/*
 * Builds the reply bodies the fake web service gives for sending, uploading, contact listing and
 * group or contact operations, and reads back the multipart bodies a client uploads. Every reply
 * passes through ServiceText, which lays a JSON value out in the service's layout and ends it with
 * one LF. RetText puts a BaseResponse in front of any further members, and SendMsgText and
 * UploadText build on it. ScriptAll registers these texts on a FakeHttpsServer, one path at a
 * time. ParseFormBody splits a recorded upload into parts, and PartName reads each part's form
 * name.
 */
#include "support/fake_wechat_send.h"

#include "support/service_layout.h"

namespace testing_support::fake_send {
namespace {

using Json = nlohmann::ordered_json;

void Write(const Json& value, std::string& out) {
  WriteServiceLayout(value, out, ArrayLayout::kCompact);
}

}  // namespace

std::string ServiceText(const Json& value) {
  std::string out;
  Write(value, out);
  return out + "\n";
}

std::string RetText(int ret, const Json& more) {
  Json reply = Json::object();
  // BaseResponse comes first because ordered_json keeps insertion order. The members of `more`
  // follow in their own order, and a key that is already present is overwritten in place.
  reply["BaseResponse"] = Json{{"Ret", ret}, {"ErrMsg", ""}};
  if (more.is_object())
    for (const auto& [key, value] : more.items()) reply[key] = value;
  return ServiceText(reply);
}

std::string SendMsgText(int ret) {
  return RetText(ret, Json{{"MsgID", "1020022963342163542"}, {"LocalID", "14806727891230123"}});
}

std::string UploadText(const std::string& media_id, int ret) {
  Json more = Json::object();
  if (!media_id.empty()) more["MediaId"] = media_id;
  more["StartPos"] = 1024;
  more["CDNThumbImgHeight"] = 0;
  more["CDNThumbImgWidth"] = 0;
  return RetText(ret, more);
}

Json ContactRecord(const FakeContact& c) {
  const std::string avatar =
      c.seq.empty() ? "/cgi-bin/mmwebwx-bin/webwxgeticon?username=" + c.UserName + "&skey="
                    : "/cgi-bin/mmwebwx-bin/webwxgeticon?seq=" + c.seq + "&username=" + c.UserName +
                          "&skey=@crypt_x";
  Json record = Json::object();
  record["Uin"] = 0;
  record["UserName"] = c.UserName;
  record["NickName"] = c.NickName;
  record["HeadImgUrl"] = avatar;
  record["ContactFlag"] = 3;
  record["MemberCount"] = 0;
  record["MemberList"] = Json::array();
  record["RemarkName"] = c.RemarkName;
  record["HideInputBarFlag"] = 0;
  // A placeholder that ContactListText swaps for the contact's Sex text after layout, so the value
  // goes out unquoted.
  record["Sex"] = "@@SEX@@";
  record["Signature"] = c.Signature;
  record["VerifyFlag"] = c.KeyWord == "gh_" ? 8 : 0;
  record["OwnerUin"] = 0;
  record["PYInitial"] = "";
  record["StarFriend"] = 0;
  record["AppAccountFlag"] = 0;
  record["Statues"] = 0;
  record["AttrStatus"] = 0;
  record["Province"] = c.Province;
  record["City"] = c.City;
  record["Alias"] = c.Alias;
  record["SnsFlag"] = 0;
  record["UniFriend"] = 0;
  record["DisplayName"] = "";
  record["ChatRoomId"] = 0;
  record["KeyWord"] = c.KeyWord;
  record["EncryChatRoomId"] = "";
  record["IsOwner"] = 0;
  return record;
}

std::string ContactListText(const std::vector<FakeContact>& contacts) {
  Json list = Json::array();
  for (const FakeContact& contact : contacts) list.push_back(ContactRecord(contact));
  Json reply = Json::object();
  reply["BaseResponse"] = Json{{"Ret", 0}, {"ErrMsg", ""}};
  reply["MemberCount"] = contacts.size();
  reply["MemberList"] = list;
  reply["Seq"] = 0;
  std::string text = ServiceText(reply);
  // Sex is a bare number in the service's text, whatever the test gave.
  for (const FakeContact& contact : contacts) {
    // Each pass replaces the first placeholder still left, so the Nth contact's Sex lands in the
    // Nth record. For example, with A (Sex "1") and B (Sex "2"), pass one writes 1 into A's record
    // and pass two writes 2 into B's. The 9 is the length of the quoted placeholder.
    const std::size_t at = text.find("\"@@SEX@@\"");
    if (at != std::string::npos) text.replace(at, 9, contact.Sex);
  }
  return text;
}

void ScriptAll(FakeHttpsServer& server, int ret, const std::string& media_id) {
  const auto reply = [](std::string body) {
    ScriptedReply r;
    r.body = std::move(body);
    return r;
  };
  server.Reply(kSendMsgPath, reply(SendMsgText(ret)));
  server.Reply(kSendMsgImgPath, reply(SendMsgText(ret)));
  server.Reply(kUploadPath, reply(UploadText(media_id)));
  server.Reply(kUpdateChatRoomPath, reply(RetText(ret)));
  server.Reply(kOplogPath, reply(RetText(ret)));
  server.Reply(kVerifyUserPath, reply(RetText(ret)));
}

// Walks from boundary line to boundary line. After a boundary line, "--\r\n" marks the end of the
// body, and "\r\n" starts a part whose header lines run to the first empty line and whose value
// runs to the next "\r\n--boundary". Any other shape stops the walk and keeps the parts found so
// far.
FormBody ParseFormBody(std::string_view body, std::string_view boundary) {
  FormBody form;
  const std::string line = "--" + std::string(boundary);
  std::size_t at = body.find(line);
  form.preamble = std::string(body.substr(0, at == std::string_view::npos ? body.size() : at));
  while (at != std::string_view::npos) {
    const std::size_t after = at + line.size();
    // The closing line counts only when its "--\r\n" ends the body exactly; any trailing bytes
    // leave closed false.
    if (body.substr(after, 4) == "--\r\n" && after + 4 == body.size()) {
      form.closed = true;
      break;
    }
    if (body.substr(after, 2) != "\r\n") break;
    const std::size_t headers_end = body.find("\r\n\r\n", after);
    if (headers_end == std::string_view::npos) break;
    FormPart part;
    std::size_t pos = after + 2;
    while (pos < headers_end) {
      std::size_t end = body.find("\r\n", pos);
      part.header_lines.emplace_back(body.substr(pos, end - pos));
      pos = end + 2;
    }
    const std::size_t value_start = headers_end + 4;
    const std::size_t next = body.find("\r\n" + line, value_start);
    if (next == std::string_view::npos) break;
    part.value = std::string(body.substr(value_start, next - value_start));
    form.parts.push_back(std::move(part));
    at = next + 2;
  }
  return form;
}

// Takes the quoted text after the first name=" in the first line that starts with
// "Content-Disposition:". For example, `Content-Disposition: form-data; name="media"` gives media.
std::string PartName(const FormPart& part) {
  for (const std::string& header : part.header_lines) {
    const std::size_t at = header.find("name=\"");
    if (header.rfind("Content-Disposition:", 0) == 0 && at != std::string::npos) {
      const std::size_t end = header.find('"', at + 6);
      return header.substr(at + 6, end - at - 6);
    }
  }
  return {};
}

}  // namespace testing_support::fake_send
