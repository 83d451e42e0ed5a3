/*
 * Checks the webclient send functions against a scripted fake HTTPS server by inspecting the
 * requests it records. Before each case, SendMessageTest signs in, sets a known cookie jar,
 * scripts every send endpoint and prepares the send and upload templates, so a test only has to
 * call SendTextMessage or SendImageMessage. Text cases check the one send request's address,
 * headers and compact JSON body. Picture cases check the multipart upload first, then the image
 * message that reuses the upload's timestamp. Other cases cover reply results, cookie merging,
 * refused files, the upload counter that survives sign-ins, and MakeRandomLetters.
 */
#include "webclient/send_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/fake_wechat_send.h"
#include "support/read_observer.h"
#include "support/web_test_fixture.h"
#include "webclient/picture_file.h"

namespace {

using Json = nlohmann::ordered_json;
using testing_support::FakeHttpsServer;
using testing_support::RecordedRequest;
namespace fake = testing_support::fake_send;

// 32 bytes with a NUL, CR LF pairs and text that looks like a boundary line.
const std::string kPicture("\x89PNG\r\n\x1a\n\x00\x01\r\n--not-a-boundary\r\n\xff\xfe", 32);
// Expected FileMd5 of kPicture, compared verbatim with the upload request's JSON, so it has to
// change whenever kPicture does.
constexpr char kPictureMd5[] = "6cf60eae4832ab6e7aeb924713bbbd5b";
// Jar set in SetUp: the text and image message requests must send it unchanged as Cookie, and the
// upload form's webwx_data_ticket part must equal that cookie's value.
constexpr char kJar[] = "wxuin=2100123456; webwx_data_ticket=gSdata+ticket; mm_lang=zh_CN";

// Yields member names in document order, because Json is ordered_json, so comparing them also
// checks the order in which the client wrote its members.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// regex_match needs the whole text to match, not a substring, so every pattern here is anchored at
// both ends.
bool Matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

// Checks a BaseRequest as every session body carries it.
void ExpectBaseRequest(const Json& base_request) {
  // The order must be exactly these four, and Uin must be a JSON number, not a quoted string;
  // DeviceID is "e" followed by 15 digits.
  EXPECT_EQ(Keys(base_request), (std::vector<std::string>{"Uin", "Sid", "Skey", "DeviceID"}));
  EXPECT_EQ(base_request["Uin"], 2100123456u);
  EXPECT_EQ(base_request["Sid"], "sid123");
  EXPECT_EQ(base_request["Skey"], "@crypt_skey");
  EXPECT_TRUE(Matches(base_request["DeviceID"].get<std::string>(), "e[0-9]{15}"));
}

// The body parsed, after making sure it is compact JSON (no blank outside strings).
Json CompactBody(const RecordedRequest& request) {
  // parse throws on malformed JSON, which fails the test; dump() with no indent is compact, so
  // equality with the raw body also rules out whitespace between tokens and any other member
  // order.
  const Json body = Json::parse(request.body);
  EXPECT_EQ(body.dump(), request.body);
  return body;
}

class SendMessageTest : public ::testing::Test, public testing_support::WebTestFixture {
 protected:
  // The jar is set after SignIn so it replaces whatever sign-in left, and before
  // PrepareUploadTemplates, which reads the jar's ticket into the upload template.
  void SetUp() override {
    SignIn();
    app().http.WxCookies.Set(kJar);
    fake::ScriptAll(server);
    webclient::PrepareSendMessageTemplate(client);
    webclient::PrepareUploadTemplates(client);
  }

  // Binary mode keeps the NUL and CR LF bytes of kPicture; the temporary stream closes at the end
  // of the statement, so the file is complete before its path is returned.
  std::filesystem::path WritePicture(const std::string& name, const std::string& bytes = kPicture) {
    const std::filesystem::path path = dir() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Member initializers run before SetUp, so the Prepare calls there act on this client.
  webclient::WebClient client{app(), rules};
};

struct TextCase {
  const char* name;
  std::string text;
};

class SendTextTest : public SendMessageTest, public ::testing::WithParamInterface<TextCase> {};

// Whatever the text holds, it is the Content the service receives, the receiver stays the
// receiver and no other member changes.
TEST_P(SendTextTest, ArrivesUnchangedWithTheTemplatesMembers) {
  // One call sends exactly one request, and a success reply gives the success text.
  EXPECT_EQ(webclient::SendTextMessage(client, GetParam().text, "@friend1"), "成功！");
  const auto requests = server.RequestsTo(fake::kSendMsgPath);
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.host, "wx.localhost");
  // The session's pass ticket travels percent-encoded: a "+" in it is sent as %2B.
  EXPECT_EQ(request.query, "pass_ticket=ticket%2B1");
  EXPECT_EQ(request.Header("Cookie"), kJar);
  EXPECT_EQ(request.Header("Accept"), "*/*");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");

  const Json body = CompactBody(request);
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"BaseRequest", "Msg", "Scene"}));
  ExpectBaseRequest(body["BaseRequest"]);
  const Json& msg = body["Msg"];
  EXPECT_EQ(Keys(msg), (std::vector<std::string>{"Type", "Content", "FromUserName", "ToUserName",
                                                 "LocalID", "ClientMsgId"}));
  EXPECT_EQ(msg["Type"], 1);
  EXPECT_EQ(msg["Content"], GetParam().text);
  EXPECT_EQ(msg["FromUserName"], "@me");
  EXPECT_EQ(msg["ToUserName"], "@friend1");
  // LocalID is a 17-digit string with no leading zero, and ClientMsgId must repeat it exactly.
  EXPECT_TRUE(Matches(msg["LocalID"].get<std::string>(), "[1-9][0-9]{16}"));
  EXPECT_EQ(msg["ClientMsgId"], msg["LocalID"]);
  EXPECT_EQ(body["Scene"], 0);
}

// The Placeholders and JsonInjection texts hold template-like names and quoting that would add or
// change members if Content were pasted in raw; the key and value checks catch either.
INSTANTIATE_TEST_SUITE_P(
    Texts, SendTextTest,
    ::testing::Values(
        TextCase{"Plain", "你好 hello"}, TextCase{"QuoteAndBackslash", "say \"hi\" C:\\dir\\"},
        TextCase{"LineBreaks", "line1\r\nline2\nline3\t"},
        TextCase{"Placeholders", "{ToUserName} {LocalID} {随机号} {内容} {FromUserName}"},
        TextCase{"JsonInjection", "\",\"ToUserName\":\"@evil\"},\"Scene\":9,\"x\":{\"a\":\""},
        TextCase{"Emoji", "😀 <span class=\"emoji emoji1f604\"></span>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a SendMsgText(0) reply with status 200 counts as success; a nonzero code, a reply carrying
// only a Ret code, an empty body or a 500 all give the failure text. Each pass scripts the reply
// anew.
TEST_F(SendMessageTest, TextResultFollowsTheReply) {
  struct Case {
    std::string reply;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {fake::SendMsgText(0), 200, "成功！"},
      {fake::SendMsgText(1), 200, "失败！"},
      {fake::RetText(1100), 200, "失败！"},
      {"", 200, "失败！"},
      {"", 500, "失败！"},
  };
  for (const Case& c : cases) {
    testing_support::ScriptedReply reply;
    reply.body = c.reply;
    reply.status = c.status;
    server.Reply(fake::kSendMsgPath, reply);
    EXPECT_EQ(webclient::SendTextMessage(client, "x", "@f"), c.expected) << c.reply;
  }
}

// The reply's mm_lang replaces the jar's one and goes to the front, while the Path attribute is
// not stored.
TEST_F(SendMessageTest, TextMergesTheReplysCookiesIntoTheJar) {
  testing_support::ScriptedReply reply;
  reply.body = fake::SendMsgText(0);
  reply.headers = {{"Set-Cookie", "mm_lang=en; Path=/"}};
  server.Reply(fake::kSendMsgPath, reply);
  EXPECT_EQ(webclient::SendTextMessage(client, "x", "@f"), "成功！");
  EXPECT_EQ(app().http.WxCookies.Get(),
            "mm_lang=en; wxuin=2100123456; webwx_data_ticket=gSdata+ticket");
}

// Without PrepareSendMessageTemplate the send fails before any request goes out.
TEST(SendMessageWithoutTemplateTest, FailsWithoutARequest) {
  testing_support::WebTestFixture fixture;
  fixture.SignIn();
  webclient::WebClient client{fixture.app(), fixture.rules};
  EXPECT_EQ(webclient::SendTextMessage(client, "x", "@f"), "失败！");
  EXPECT_TRUE(fixture.server.Requests().empty());
}

TEST_F(SendMessageTest, PictureUploadAndMessageCarryTheFile) {
  const std::filesystem::path path = WritePicture("pic.PNG");
  EXPECT_EQ(webclient::SendImageMessage(client, path.string(), "@@group1"), "成功！");

  const auto uploads = server.RequestsTo(fake::kUploadPath);
  ASSERT_EQ(uploads.size(), 1u);
  const RecordedRequest& upload = uploads[0];
  EXPECT_EQ(upload.method, "POST");
  EXPECT_EQ(upload.host, "file.wx.localhost");
  EXPECT_EQ(upload.query, "f=json");
  // The upload carries no cookie; its ticket travels in a form part instead.
  EXPECT_FALSE(upload.HasHeader("Cookie"));

  const std::string wx_host = hosts().main_web;
  const std::string content_type = upload.Header("Content-Type");
  // The boundary is 27 dashes followed by a 12-character suffix of digits and lowercase letters in
  // a fixed pattern; the body's delimiters use the same 27 dashes plus suffix.
  const std::string prefix = "multipart/form-data; boundary=" + std::string(27, '-');
  ASSERT_EQ(content_type.rfind(prefix, 0), 0u) << content_type;
  const std::string x = content_type.substr(prefix.size());
  EXPECT_TRUE(Matches(x, "[0-9][a-z][0-9]{4}[a-z]{2}[0-9]{2}[a-z]{2}")) << x;
  const std::pair<const char*, std::string> headers[] = {
      {"Accept", "*/*"},
      {"Referer", wx_host},
      {"Accept-Language", "zh-CN"},
      {"Origin", wx_host},
      {"Accept-Encoding", "gzip, deflate"},
      {"User-Agent",
       "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; WOW64; Trident/7.0; SLCC2; .NET CLR "
       "2.0.50727; .NET CLR 3.5.30729; .NET CLR 3.0.30729; Media Center PC 6.0; .NET4.0C; "
       ".NET4.0E; BOIE9;ZHCN)"},
      {"Host", "file." + wx_host},
      {"Content-Length", std::to_string(upload.body.size())},
      {"DNT", "1"},
      {"Connection", "Keep-Alive"},
      {"Cache-Control", "no-cache"},
  };
  // Each value is checked by name first, then the exact list of names in order, so an added,
  // missing or moved header fails.
  for (const auto& [name, value] : headers) EXPECT_EQ(upload.Header(name), value) << name;
  // Exactly the template's lines, in its order, Host among them where the template puts it.
  std::vector<std::string> sent;
  for (const auto& [name, value] : upload.headers) sent.push_back(name);
  EXPECT_EQ(sent,
            (std::vector<std::string>{"Accept", "Content-Type", "Referer", "Accept-Language",
                                      "Origin", "Accept-Encoding", "User-Agent", "Host",
                                      "Content-Length", "DNT", "Connection", "Cache-Control"}));

  const fake::FormBody form = fake::ParseFormBody(upload.body, std::string(27, '-') + x);
  // Two blank lines come before the first delimiter.
  EXPECT_EQ(form.preamble, "\r\n\r\n");
  EXPECT_TRUE(form.closed);
  ASSERT_EQ(form.parts.size(), 10u);
  const std::vector<std::string> names = {"id",
                                          "name",
                                          "type",
                                          "lastModifiedDate",
                                          "size",
                                          "mediatype",
                                          "uploadmediarequest",
                                          "webwx_data_ticket",
                                          "pass_ticket",
                                          "filename"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(fake::PartName(form.parts[i]), names[i]);
    // Every part but the last has a single Content-Disposition line; the file part has two,
    // checked below.
    if (i + 1 < names.size()) {
      EXPECT_EQ(form.parts[i].header_lines.size(), 1u) << names[i];
    }
  }
  EXPECT_EQ(form.parts[0].value, "WU_FILE_0");
  EXPECT_EQ(form.parts[1].value, "pic.PNG");
  EXPECT_EQ(form.parts[2].value, "image/png");
  // Year, then a time without padding, then a fixed GMT+0800 suffix with the zone's name in
  // parentheses.
  EXPECT_TRUE(Matches(form.parts[3].value,
                      "[0-9]{4} [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2} GMT\\+0800 \\(中国标准时间\\)"))
      << form.parts[3].value;
  EXPECT_EQ(form.parts[4].value, "32");
  // This part keeps its braces: no placeholder is filled in here.
  EXPECT_EQ(form.parts[5].value, "{pic}");
  EXPECT_EQ(form.parts[7].value, "gSdata+ticket");
  EXPECT_EQ(form.parts[8].value, "ticket%2B1");
  EXPECT_EQ(form.parts[9].header_lines,
            (std::vector<std::string>{
                "Content-Disposition: form-data; name=\"filename\"; filename=\"pic.PNG\"",
                "Content-Type: image/png"}));
  EXPECT_EQ(form.parts[9].value, kPicture);

  const Json request = Json::parse(form.parts[6].value);
  EXPECT_EQ(request.dump(), form.parts[6].value);
  EXPECT_EQ(Keys(request), (std::vector<std::string>{"UploadType", "BaseRequest", "ClientMediaId",
                                                     "TotalLen", "StartPos", "DataLen", "MediaType",
                                                     "FromUserName", "ToUserName", "FileMd5"}));
  EXPECT_EQ(request["UploadType"], 2);
  ExpectBaseRequest(request["BaseRequest"]);
  // ClientMediaId is a 13-digit unsigned number, and the image message's LocalID begins with the
  // same 13 digits.
  ASSERT_TRUE(request["ClientMediaId"].is_number_unsigned());
  const std::string stamp = std::to_string(request["ClientMediaId"].get<std::uint64_t>());
  EXPECT_EQ(stamp.size(), 13u);
  EXPECT_EQ(request["TotalLen"], 32);
  EXPECT_EQ(request["StartPos"], 0);
  EXPECT_EQ(request["DataLen"], 32);
  EXPECT_EQ(request["MediaType"], 4);
  EXPECT_EQ(request["FromUserName"], "@me");
  EXPECT_EQ(request["ToUserName"], "@@group1");
  EXPECT_EQ(request["FileMd5"], kPictureMd5);

  const auto messages = server.RequestsTo(fake::kSendMsgImgPath);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].host, "wx.localhost");
  EXPECT_EQ(messages[0].query, "fun=async&f=json");
  EXPECT_EQ(messages[0].Header("Cookie"), kJar);
  const Json body = CompactBody(messages[0]);
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"BaseRequest", "Msg", "Scene"}));
  ExpectBaseRequest(body["BaseRequest"]);
  const Json& msg = body["Msg"];
  EXPECT_EQ(Keys(msg), (std::vector<std::string>{"Type", "MediaId", "FromUserName", "ToUserName",
                                                 "LocalID", "ClientMsgId"}));
  EXPECT_EQ(msg["Type"], 3);
  EXPECT_EQ(msg["MediaId"], "@crypt_m1");
  EXPECT_EQ(msg["FromUserName"], "@me");
  EXPECT_EQ(msg["ToUserName"], "@@group1");
  const std::string local_id = msg["LocalID"];
  EXPECT_EQ(local_id.size(), 17u);
  EXPECT_EQ(local_id.substr(0, 13), stamp);
  EXPECT_EQ(msg["ClientMsgId"], local_id);
  EXPECT_EQ(body["Scene"], 0);
  // The upload neither sent nor changed the jar.
  EXPECT_EQ(app().http.WxCookies.Get(), kJar);
}

struct TypeCase {
  const char* file;
  const char* type;  // nullptr: no picture type, nothing sent
};

class PictureTypeTest : public SendMessageTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(PictureTypeTest, FollowsTheExtensionInAnyCase) {
  const std::filesystem::path path = WritePicture(GetParam().file);
  const std::string result = webclient::SendImageMessage(client, path.string(), "@f");
  const auto uploads = server.RequestsTo(fake::kUploadPath);
  // An unsupported extension fails before any request, upload included.
  if (GetParam().type == nullptr) {
    EXPECT_EQ(result, "失败！");
    EXPECT_TRUE(server.Requests().empty());
    return;
  }
  EXPECT_EQ(result, "成功！");
  ASSERT_EQ(uploads.size(), 1u);
  const std::string image_type = std::string("image/") + GetParam().type;
  EXPECT_NE(uploads[0].body.find("name=\"type\"\r\n\r\n" + image_type + "\r\n"), std::string::npos);
  EXPECT_NE(uploads[0].body.find("\r\nContent-Type: " + image_type + "\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(uploads[0].body.find("{图片格式}"), std::string::npos);
}

// Only the last extension counts, in any letter case; jpg, JPG and Jpeg all give jpeg.
INSTANTIATE_TEST_SUITE_P(Extensions, PictureTypeTest,
                         ::testing::Values(TypeCase{"a.jpg", "jpeg"}, TypeCase{"a.JPG", "jpeg"},
                                           TypeCase{"a.Jpeg", "jpeg"}, TypeCase{"a.png", "png"},
                                           TypeCase{"a.PNG", "png"}, TypeCase{"a.png.jpg", "jpeg"},
                                           TypeCase{"a.jpg.png", "png"}, TypeCase{"a.GIF", "gif"},
                                           TypeCase{"a.txt", nullptr}, TypeCase{"noext", nullptr}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores; the cast
                           // avoids calling isalnum with a negative char.
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A missing file and a directory both fail with no request sent and the upload counter still at 0.
TEST_F(SendMessageTest, UnreadablePictureSendsNothing) {
  const std::filesystem::path missing = dir() / "missing.png";
  EXPECT_EQ(webclient::SendImageMessage(client, missing.string(), "@f"), "失败！");
  const std::filesystem::path folder = dir() / "folder.png";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(webclient::SendImageMessage(client, folder.string(), "@f"), "失败！");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(app().state.WxUploadCounter.load(), 0);
}

// A picture larger than the upload takes is refused unread: no copy of it is made, nothing goes.
TEST_F(SendMessageTest, PictureLargerThanTheUploadTakesIsNotRead) {
  const std::filesystem::path path = WritePicture("large.png");
  // The file is one byte over kMaxPictureBytes, and the observer flags any read of it, so the
  // refusal has to come from the size alone.
  std::filesystem::resize_file(path, webclient::kMaxPictureBytes + 1);  // sparse: no disk used
  std::atomic<bool> read{false};
  const testing_support::ScopedReadObserver watch([&](const std::filesystem::path& file) {
    if (file == path) read = true;
    return true;
  });
  EXPECT_EQ(webclient::SendImageMessage(client, path.string(), "@f"), "失败！");
  EXPECT_FALSE(read);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(app().state.WxUploadCounter.load(), 0);
}

// The counter names every upload, failed ones included; a refused upload sends no message.
TEST_F(SendMessageTest, UploadCounterRisesAfterEveryUpload) {
  // ReplyInTurn serves the refusal to the first upload and the acceptance to the second; the
  // refused upload still advances the counter, and each upload's form id is the counter's value
  // before that upload.
  const std::filesystem::path path = WritePicture("a.png");
  testing_support::ScriptedReply refused;
  refused.body = fake::UploadText("", 1);
  testing_support::ScriptedReply accepted;
  accepted.body = fake::UploadText("@crypt_m2");
  server.ReplyInTurn(fake::kUploadPath, {refused, accepted});
  EXPECT_EQ(webclient::SendImageMessage(client, path.string(), "@f"), "失败！");
  EXPECT_TRUE(server.RequestsTo(fake::kSendMsgImgPath).empty());
  EXPECT_EQ(webclient::SendImageMessage(client, path.string(), "@f"), "成功！");
  const auto uploads = server.RequestsTo(fake::kUploadPath);
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_NE(uploads[0].body.find("\r\n\r\nWU_FILE_0\r\n"), std::string::npos);
  EXPECT_NE(uploads[1].body.find("\r\n\r\nWU_FILE_1\r\n"), std::string::npos);
  EXPECT_EQ(app().state.WxUploadCounter.load(), 2);
  // A new sign-in does not reset it.
  SignIn();
  webclient::PrepareUploadTemplates(client);
  EXPECT_EQ(webclient::SendImageMessage(client, path.string(), "@f"), "成功！");
  EXPECT_NE(server.RequestsTo(fake::kUploadPath)[2].body.find("\r\n\r\nWU_FILE_2\r\n"),
            std::string::npos);
}

// A file name is the user's: a quote or a line break in it cannot end the form's fields.
TEST_F(SendMessageTest, OddFileNameKeepsTheFormIntact) {
  // The expected form holds the name's quote and CR LF as %22 and %0D%0A, both in the name part
  // and in the filename attribute, while the file's bytes arrive unchanged.
  const std::filesystem::path path = WritePicture("we\"ird\r\nname.png");
  EXPECT_EQ(webclient::SendImageMessage(client, path.string(), "@f"), "成功！");
  const auto uploads = server.RequestsTo(fake::kUploadPath);
  ASSERT_EQ(uploads.size(), 1u);
  const std::string type = uploads[0].Header("Content-Type");
  // The 9 characters of "boundary=" are skipped, leaving the boundary itself.
  const fake::FormBody form =
      fake::ParseFormBody(uploads[0].body, type.substr(type.find("boundary=") + 9));
  ASSERT_EQ(form.parts.size(), 10u);
  EXPECT_EQ(form.parts[1].value, "we%22ird%0D%0Aname.png");
  EXPECT_EQ(form.parts[9].header_lines[0],
            "Content-Disposition: form-data; name=\"filename\"; "
            "filename=\"we%22ird%0D%0Aname.png\"");
  EXPECT_EQ(form.parts[9].value, kPicture);
}

TEST_F(SendMessageTest, UploadTicketIsEmptyWhenItEndsTheJar) {
  // Here the ticket is the last cookie, with no "; " after it, and the template's ticket field
  // must still be present with an empty value.
  app().http.WxCookies.Set("wxuin=1; webwx_data_ticket=last");
  webclient::PrepareUploadTemplates(client);
  EXPECT_NE(app().state.send_templates.Get().WxUploadBodyTemplate.find(
                "name=\"webwx_data_ticket\"\r\n\r\n\r\n"),
            std::string::npos);
}

TEST(MakeRandomLettersTest, ModesGiveTheirCase) {
  struct Case {
    int count, mode;
    const char* pattern;
  };
  // Mode 0 gives lowercase, mode 1 uppercase, and mode 2 and -1 alternate starting lowercase (5
  // letters at -1 gives a, B, c, D, e in case pattern); a count of 0 gives an empty string.
  const Case cases[] = {{12, 0, "[a-z]{12}"},
                        {12, 1, "[A-Z]{12}"},
                        {6, 2, "([a-z][A-Z]){3}"},
                        {5, -1, "([a-z][A-Z]){2}[a-z]"},
                        {0, 0, ""}};
  for (const Case& c : cases)
    EXPECT_TRUE(Matches(webclient::MakeRandomLetters(c.count, c.mode), c.pattern))
        << c.count << " " << c.mode;
}

}  // namespace
