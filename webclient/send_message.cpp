#include "webclient/send_message.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "base/file_io.h"
#include "base/http_request.h"
#include "base/text.h"
#include "base/time_util.h"
#include "webclient/json_template.h"
#include "webclient/picture_file.h"
#include "webclient/session.h"

namespace webclient {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSuccess = "成功！";
constexpr const char* kFailure = "失败！";

// A boundary line is "--" followed by the boundary the header declares (27 "-" and X).
const std::string kBoundaryLine = std::string(29, '-') + "{随机数01}";

constexpr const char* kUploadUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; WOW64; Trident/7.0; SLCC2; .NET CLR "
    "2.0.50727; .NET CLR 3.5.30729; .NET CLR 3.0.30729; Media Center PC 6.0; .NET4.0C; .NET4.0E; "
    "BOIE9;ZHCN)";

std::string TextPart(const std::string& name, const std::string& value) {
  return kBoundaryLine + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
         value + "\r\n";
}

// The 13-digit time stamp followed by 4 random digits.
std::string LocalMessageId(const std::string& stamp) { return stamp + base::MakeRandomDigits(4); }

// X: a digit, a letter, 4 digits, 2 letters, 2 digits, 2 letters.
std::string MakeBoundaryText() {
  return base::MakeRandomDigits(1) + MakeRandomLetters(1) + base::MakeRandomDigits(4) +
         MakeRandomLetters(2) + base::MakeRandomDigits(2) + MakeRandomLetters(2);
}

// "2016 9:5:7": the local year and time, numbers without leading zeros.
std::string UploadTimeText() {
  const base::DateTime now = base::CurrentLocalDateTime();
  return std::to_string(now.year) + " " + std::to_string(now.hour) + ":" +
         std::to_string(now.minute) + ":" + std::to_string(now.second);
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

// The picture type the upload declares, from the file's extension in any letter case; nullopt
// for a file that is no picture the service takes.
std::optional<std::string> PictureType(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") return "jpeg";
  if (extension == ".png") return "png";
  if (extension == ".gif") return "gif";
  if (extension == ".bmp") return "bmp";
  return std::nullopt;
}

// The file name as a form field and a quoted header parameter carry it: a double quote, CR or
// LF in it would end the parameter or the part, so they are percent-encoded as browsers do.
std::string FormFileName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

// Replaces the value of the uploadmediarequest part of a filled head by the request the JSON
// writer makes from the template's own. False when the head holds no such part.
bool FillUploadRequest(std::string& head, const base::WebSessionValues& session,
                       const std::string& to_user_name, const std::string& stamp,
                       std::size_t length, const std::string& md5) {
  const std::string marker = "name=\"uploadmediarequest\"\r\n\r\n";
  const std::size_t start = head.find(marker);
  if (start == std::string::npos) return false;
  const std::size_t value_start = start + marker.size();
  const std::size_t value_end = head.find("\r\n", value_start);
  if (value_end == std::string::npos) return false;
  Json request = Json::parse(head.substr(value_start, value_end - value_start), nullptr, false);
  if (request.is_discarded() || !request.is_object()) return false;
  request["BaseRequest"]["DeviceID"] = MakeDeviceId();
  request["ClientMediaId"] = std::stoull(stamp);
  request["TotalLen"] = length;
  request["DataLen"] = length;
  request["FromUserName"] = session.MyUserName;
  request["ToUserName"] = to_user_name;
  request["FileMd5"] = md5;
  head.replace(value_start, value_end - value_start, DumpCompact(request));
  return true;
}

// The picture message from the text message template: Type 3 and MediaId in place of Content,
// every other member where the template has it.
std::optional<std::string> PictureMessageBody(const std::string& body_template,
                                              const std::string& media_id,
                                              const std::string& to_user_name,
                                              const std::string& local_id) {
  Json body = Json::parse(body_template, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("Msg")) return std::nullopt;
  body["BaseRequest"]["DeviceID"] = MakeDeviceId();
  Json message = Json::object();
  for (const auto& [key, value] : body["Msg"].items()) {
    if (key == "Type")
      message["Type"] = 3;
    else if (key == "Content")
      message["MediaId"] = media_id;
    else if (key == "ToUserName")
      message[key] = to_user_name;
    else if (key == "LocalID" || key == "ClientMsgId")
      message[key] = local_id;
    else
      message[key] = value;
  }
  body["Msg"] = std::move(message);
  return DumpCompact(body);
}

// A reply of the service that refuses the request: its Ret is a number other than 0 (as
// "Ret": 1101 for a session that ended). Anything else that is no success (an empty body, a
// gateway's error page) does not say whether the service acted on the request.
bool ReplySaysRefusal(std::string_view reply) {
  constexpr std::string_view kMarker = "Ret\": ";
  for (std::size_t at = reply.find(kMarker); at != std::string_view::npos;
       at = reply.find(kMarker, at + 1)) {
    std::size_t next = at + kMarker.size();
    if (next < reply.size() && reply[next] == '-') ++next;
    if (next < reply.size() && reply[next] >= '0' && reply[next] <= '9') return true;
  }
  return false;
}

}  // namespace

void PrepareSendMessageTemplate(WebClient& client) {
  const base::WebSessionValues session = client.app.state.session.Get();
  Json message = Json::object();
  message["Type"] = 1;
  message["Content"] = "{内容}";
  message["FromUserName"] = session.MyUserName;
  message["ToUserName"] = "{ToUserName}";
  message["LocalID"] = "{LocalID}";
  message["ClientMsgId"] = "{LocalID}";
  Json body = Json::object();
  body["BaseRequest"] = BaseRequest(session, UinForm::kNumber, "e{随机号}");
  body["Msg"] = std::move(message);
  body["Scene"] = 0;
  const std::string url = HttpsUrl(
      session.WxHost, "/cgi-bin/mmwebwx-bin/webwxsendmsg?pass_ticket=" +
                        TokenForAddress(session.WxPassTicket));
  const std::string text = DumpCompact(body);
  client.app.state.send_templates.Update([&](base::SendTemplateValues& values) {
    values.WxSendMsgUrl = url;
    values.WxSendMsgBodyTemplate = text;
  });
}

namespace {

// WxUploadBodyTemplate and WxUploadHeaderTemplate, from the session values and the jar's ticket
// as they are now.
std::pair<std::string, std::string> UploadTemplates(WebClient& client) {
  const base::WebSessionValues session = client.app.state.session.Get();
  const std::string ticket =
      base::GetTextBetween(client.app.http.WxCookies.Get(), "webwx_data_ticket=", ";");

  // The numbers of the request are quoted here and written as numbers when it is filled.
  Json request = Json::object();
  request["UploadType"] = 2;
  request["BaseRequest"] = BaseRequest(session, UinForm::kNumber, "e{随机数02}");
  request["ClientMediaId"] = "{时间戳}";
  request["TotalLen"] = "{图片字节长度}";
  request["StartPos"] = 0;
  request["DataLen"] = "{图片字节长度}";
  request["MediaType"] = 4;
  request["FromUserName"] = "{FromUserName}";
  request["ToUserName"] = "{ToUserName}";
  request["FileMd5"] = "{FileMd5}";

  std::string head = "\r\n\r\n";
  head += TextPart("id", "WU_FILE_{计次}");
  head += TextPart("name", "{图片名}");
  head += TextPart("type", "image/{图片格式}");
  head += TextPart("lastModifiedDate", "{GMT} GMT+0800 (中国标准时间)");
  head += TextPart("size", "{图片字节长度}");
  head += TextPart("mediatype", "{pic}");
  head += TextPart("uploadmediarequest", DumpCompact(request));
  head += TextPart("webwx_data_ticket", ticket);
  head += TextPart("pass_ticket", session.WxPassTicket);
  head += kBoundaryLine +
          "\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"{图片名}\"\r\n"
          "Content-Type: image/{图片格式}\r\n\r\n";

  std::string headers = HeaderBlock({
      "Accept: */*",
      "Content-Type: multipart/form-data; boundary=" + std::string(27, '-') + "{随机数}",
      HeaderLine("Referer", session.WxHost),
      "Accept-Language: zh-CN",
      HeaderLine("Origin", session.WxHost),
      "Accept-Encoding: gzip, deflate",
      HeaderLine("User-Agent", kUploadUserAgent),
      HeaderLine("Host", FileHostFor(session.WxHost)),
      "Content-Length: {Content}",
      "DNT: 1",
      "Connection: Keep-Alive",
      "Cache-Control: no-cache",
  });
  return {std::move(head), std::move(headers)};
}

}  // namespace

void PrepareUploadTemplates(WebClient& client) {
  std::pair<std::string, std::string> built = UploadTemplates(client);
  client.app.state.send_templates.Update([&](base::SendTemplateValues& values) {
    values.WxUploadBodyTemplate = std::move(built.first);
    values.WxUploadHeaderTemplate = std::move(built.second);
  });
}

void PrepareUploadTemplates(WebClient& client, const SessionTicket& session) {
  std::pair<std::string, std::string> built = UploadTemplates(client);
  client.app.state.send_templates.Update([&](base::SendTemplateValues& values) {
    if (session.Ended()) return;
    values.WxUploadBodyTemplate = std::move(built.first);
    values.WxUploadHeaderTemplate = std::move(built.second);
  });
}

std::string SendTextMessage(WebClient& client, const std::string& text,
                            const std::string& to_user_name) {
  return DeliverTextMessage(client, text, to_user_name) == SendOutcome::kConfirmed ? kSuccess
                                                                                   : kFailure;
}

SendOutcome DeliverTextMessage(WebClient& client, const std::string& text,
                               const std::string& to_user_name) {
  bool handed = false;  // to the transfer: from here on the service may see it
  try {
    const base::SendTemplateValues templates = client.app.state.send_templates.Get();
    if (templates.WxSendMsgUrl.empty()) return SendOutcome::kNotTaken;
    Json body = Json::parse(templates.WxSendMsgBodyTemplate, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("Msg"))
      return SendOutcome::kNotTaken;
    const std::string local_id = LocalMessageId(base::GetUnixTimestamp());
    body["BaseRequest"]["DeviceID"] = MakeDeviceId();
    Json& message = body["Msg"];
    message["Content"] = text;
    message["ToUserName"] = to_user_name;
    message["LocalID"] = local_id;
    message["ClientMsgId"] = local_id;
    std::string sent = DumpCompact(body);
    base::HttpReply answer;
    handed = true;
    const std::string reply =
        PostWithCookieJar(client.app, templates.WxSendMsgUrl, std::move(sent), &answer);
    if (ReplySaysSuccess(reply)) return SendOutcome::kConfirmed;
    if (answer.reach == base::RequestReach::kNotSent || ReplySaysRefusal(reply))
      return SendOutcome::kNotTaken;
    return SendOutcome::kUnanswered;
  } catch (...) {
    return handed ? SendOutcome::kUnanswered : SendOutcome::kNotTaken;
  }
}

std::string SendImageMessage(WebClient& client, const std::string& picture_path,
                             const std::string& to_user_name) {
  try {
    base::AppState& app = client.app;
    const std::filesystem::path path(picture_path);
    const std::optional<std::string> type = PictureType(path);
    if (!type) return kFailure;
    // Nothing is uploaded for a file that cannot be read or is larger than the service takes:
    // the service would only refuse it.
    base::SizedFileRead read = ReadPictureFile(path);
    if (read.outcome == base::SizedFileRead::Outcome::kTooLarge)
      std::fprintf(stderr, "qinglan: %s is larger than a picture upload takes; not sent\n",
                   path.c_str());
    if (read.outcome != base::SizedFileRead::Outcome::kRead) return kFailure;
    std::string file = std::move(read.bytes);

    const base::SendTemplateValues templates = app.state.send_templates.Get();
    const base::WebSessionValues session = app.state.session.Get();
    if (templates.WxUploadBodyTemplate.empty() || templates.WxSendMsgBodyTemplate.empty() ||
        session.WxHost.empty())
      return kFailure;

    const std::string boundary = MakeBoundaryText();
    const std::string stamp = base::GetUnixTimestamp();
    const std::string length = std::to_string(file.size());
    const std::string file_name = FormFileName(path.filename().string());
    const long long counter = app.state.WxUploadCounter.load();

    std::string body =
        FillPlaceholders(templates.WxUploadBodyTemplate, {{"{随机数01}", boundary},
                                                          {"{GMT}", UploadTimeText()},
                                                          {"{图片字节长度}", length},
                                                          {"{计次}", std::to_string(counter)},
                                                          {"{图片名}", file_name},
                                                          {"{图片格式}", *type}});
    if (!FillUploadRequest(body, session, to_user_name, stamp, file.size(), Md5Hex(file)))
      return kFailure;
    const std::string tail = "\r\n" + std::string(29, '-') + boundary + "--\r\n";
    // The file is in the body once: its own copy goes as soon as it is there, and the body is
    // sent where it lies.
    body.reserve(body.size() + file.size() + tail.size());
    body += file;
    std::string().swap(file);
    body += tail;

    base::HttpRequestArgs upload;
    upload.url =
        HttpsUrl(FileHostFor(session.WxHost), "/cgi-bin/mmwebwx-bin/webwxuploadmedia?f=json");
    upload.method = 1;
    upload.headers =
        FillPlaceholders(templates.WxUploadHeaderTemplate,
                         {{"{随机数}", boundary}, {"{Content}", std::to_string(body.size())}});
    upload.byte_body = std::move(body);
    // No jar: the ticket travels in the body, and the file host's cookies stay out of the jar.
    upload.cookies = nullptr;
    const std::string upload_reply = base::SendHttpRequest(app.http, upload);
    app.state.WxUploadCounter.fetch_add(1);

    const std::string media_id = base::GetTextBetween(upload_reply, "MediaId\": \"", "\"");
    if (media_id.empty()) return kFailure;

    const std::optional<std::string> message = PictureMessageBody(
        templates.WxSendMsgBodyTemplate, media_id, to_user_name, LocalMessageId(stamp));
    if (!message) return kFailure;
    const std::string reply = PostWithCookieJar(
        app, HttpsUrl(session.WxHost, "/cgi-bin/mmwebwx-bin/webwxsendmsgimg?fun=async&f=json"),
        *message);
    return ReplySaysSuccess(reply) ? kSuccess : kFailure;
  } catch (...) {
    return kFailure;
  }
}

std::string MakeRandomLetters(int count, int mode) {
  std::string letters;
  for (int i = 1; i <= count; ++i) {
    const bool upper = mode == 1 || (mode != 0 && i % 2 == 0);
    const int first = upper ? 'A' : 'a';
    letters += static_cast<char>(base::GetRandomNumber(first, first + 25));
  }
  return letters;
}

}  // namespace webclient
