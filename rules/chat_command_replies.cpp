/*
 * Turns a chat command text into a request for one of three outside text services, and turns that
 * service's raw reply back into the answer text, with no I/O of its own. ReadChatCommand scans a
 * fixed table of command words to choose the service, the query value and the cut. ChatCommandUrl
 * builds the GET address from that request and the settings. CutChatCommandReply then applies the
 * chosen cut to whatever reply the caller fetched. Each cut finds its pieces between fixed marker
 * texts, so it depends on the exact shape of the reply each service sends.
 */
#include "rules/chat_command_replies.h"

#include <array>

#include "base/text.h"

namespace rules {
namespace {

using Service = ChatCommandService;
using Cut = ChatCommandCut;

// A command word and what it asks. The query value is `prefix`, then (for a command that takes
// one) the argument percent-encoded as UTF-8, then `suffix`; prefix and suffix are already
// encoded.
struct CommandWord {
  std::string_view word;
  Service service;
  // Path piece for the content service only; it is empty for the other services, whose branch in
  // ChatCommandUrl never reads it.
  std::string_view content_name;
  std::string_view prefix;
  // When false, any text after the word is ignored and the value is prefix plus suffix alone, so
  // "#说个笑话 abc" sends the same as "#说个笑话".
  bool takes_argument;
  std::string_view suffix;
  Cut cut;
};

// Tried in this order: the first one found anywhere in the text decides.
constexpr std::array<CommandWord, 18> kCommandWords{{
    {"#接口菜单", Service::kNone, "", "", false, "", Cut::kHelp},
    {"#说个笑话", Service::kQaRobot, "", "%E7%AC%91%E8%AF%9D", false, "", Cut::kRobotJoke},
    {"#说歇后语", Service::kContentService, "xiehou", "", false, "", Cut::kRiddle},
    {"#说饶口令", Service::kContentService, "rkl", "", false, "", Cut::kTongueTwister},
    {"#说雷笑话", Service::kContentService, "joke", "", false, "", Cut::kJoke},
    {"#典故", Service::kContentService, "chengyu", "", true, "", Cut::kIdiomStory},
    {"#说急转弯", Service::kContentService, "naowan", "", false, "", Cut::kRiddle},
    {"#说个名言", Service::kContentService, "dictum", "", false, "", Cut::kFamousSaying},
    {"#接龙", Service::kQaRobot, "", "%40cy", true, "", Cut::kRobotAnswer},
    {"#查天气", Service::kQaRobot, "", "", true, "%E5%A4%A9%E6%B0%94", Cut::kRobotAnswer},
    {"#查快递", Service::kChatRobot, "", "%E6%9F%A5%E8%AF%A2%E5%BF%AB%E9%80%92", true, "",
     Cut::kParcel},
    {"#查手机", Service::kQaRobot, "", "%40sjh", true, "", Cut::kRobotAnswer},
    {"#查身份", Service::kQaRobot, "", "%40sfz", true, "", Cut::kRobotAnswer},
    {"#查吉凶", Service::kChatRobot, "", "", true,
     "%E8%BF%99%E4%B8%AA%E5%90%8D%E5%AD%97%E5%A5%BD%E4%B8%8D%E5%A5%BD", Cut::kChatRobotText},
    {"#查星座", Service::kChatRobot, "", "", true, "%E7%9A%84%E8%BF%90%E5%8A%BF",
     Cut::kChatRobotText},
    {"#观音签", Service::kQaRobot, "", "%E8%A7%82%E9%9F%B3%E7%81%B5%E7%AD%BE", false, "",
     Cut::kGuanyinStick},
    {"#月老签", Service::kQaRobot, "", "%E6%9C%88%E8%80%81%E7%81%B5%E7%AD%BE", false, "",
     Cut::kYuelaoStick},
    {"#财神签", Service::kQaRobot, "", "%E8%B4%A2%E7%A5%9E%E7%88%B7%E7%81%B5%E7%AD%BE", false, "",
     Cut::kCaishenStick},
}};

// The line break put into every multi-line answer, both by WithLineBreaks and between the parts a
// cut joins.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kBreak = "<br\\/>";  // the services' escaped "<br/>"

// Every piece of outside text and every access key goes through this one encoding before it joins
// an address.
std::string Encoded(std::string_view text) { return base::UrlEncodeText(text, true, true); }

std::string Between(std::string_view text, std::string_view left, std::string_view right) {
  return base::GetTextBetween(text, left, right);
}

// Each escaped break in a service's text becomes CR LF; used by the cuts whose content spans
// several lines.
std::string WithLineBreaks(std::string text) {
  return base::ReplaceAll(std::move(text), kBreak, kCrLf);
}

// The fields of a fortune stick's reply with their labels, in the order they are replaced; a
// stick uses the first few of them.
struct FieldLabel {
  std::string_view field;
  std::string_view label;
};
// The order must match the counts in CutChatCommandReply: the Guanyin stick labels the first 4
// fields (through jieqian), the Yuelao stick the first 6 (through baihua), and the Caishen stick
// all 20. An entry inserted earlier would shift what the shorter sticks label.
constexpr std::array<FieldLabel, 20> kStickLabels{{
    {",haohua:", ""},
    {",qianyu:", "\r\n签语:"},
    {",shiyi:", "\r\n诗意解签:"},
    {",jieqian:", "\r\n白话解签:"},
    {",zhushi:", "\r\n注释:"},
    {",baihua:", "\r\n白话浅释:"},
    {",jieguo:", "\r\n解说:"},
    {",hunyin:", "\r\n婚姻:"},
    {",shiye:", "\r\n事业:"},
    {",gongming:", "\r\n功名:"},
    {",shiwu:", "\r\n失物:"},
    {",cwyj:", "\r\n移居:"},
    {",liujia:", "\r\n移居:"},
    {",qiucai:", "\r\n求财:"},
    {",jiaoyi:", "\r\n交易:"},
    {",jibin:", "\r\n疾病:"},
    {",susong:", "\r\n诉讼:"},
    {",yuntu:", "\r\n运途:"},
    {",moushi:", "\r\n某事:"},
    {",hhzsy:", "\r\n合伙:"},
}};

std::string FortuneStick(std::string_view reply, std::string_view end_marker,
                         std::size_t label_count) {
  // Escapes are decoded and every double quote is dropped first, so the field markers below match
  // as bare ",name:" texts.
  std::string text = base::ReplaceAll(base::DecodeUnicodeEscapes(reply), "\"", "");
  text = Between(text, "number2:", end_marker);
  // Only the first occurrence of each field is relabelled, and fields past label_count stay as raw
  // ",name:" text. With label_count 4, "12,haohua:A,qianyu:B" becomes "12A\r\n签语:B", because
  // haohua's empty label joins its value to the text before it.
  for (std::size_t i = 0; i < label_count; ++i) {
    const auto& [field, label] = kStickLabels[i];
    if (const std::size_t at = text.find(field); at != std::string::npos)
      text.replace(at, field.size(), label);
  }
  return text;
}

}  // namespace

// Order decides, not position: "#查天气成都 #接口菜单" reads as the help, because the menu word is listed
// first. FindLast means a repeated word takes its argument from its last occurrence.
ChatCommandRequest ReadChatCommand(std::string_view text) {
  for (const CommandWord& command : kCommandWords) {
    const std::size_t at = base::FindLast(text, command.word);
    if (at == std::string_view::npos) continue;
    ChatCommandRequest request{.service = command.service,
                               .cut = command.cut,
                               .content_name = std::string(command.content_name),
                               .value = std::string(command.prefix)};
    if (command.takes_argument) {
      // The argument is everything after the word up to the end of the text, spaces included:
      // "#查天气成都" sends Encoded("成都") followed by the suffix.
      request.value += Encoded(text.substr(at + command.word.size()));
      // Only the content service reads a separate word parameter; for the robots the value itself
      // is the whole question or info.
      request.has_word = command.service == Service::kContentService;
    }
    request.value += command.suffix;
    return request;
  }
  // With no command word, the whole text becomes a free question with only its first '#' removed,
  // so "#hi#" asks "hi#".
  std::string question(text);
  if (const std::size_t hash = question.find('#'); hash != std::string::npos)
    question.erase(hash, 1);
  return {.service = Service::kQaRobot, .cut = Cut::kRobotChat, .value = Encoded(question)};
}

// Each service branch returns empty when its address is unset, so the caller makes no request and
// cuts an empty reply.
std::string ChatCommandUrl(const ChatCommandRequest& request, const base::Settings& settings) {
  switch (request.service) {
    case Service::kNone:
      return {};
    case Service::kQaRobot:
      if (settings.qa_robot_address.empty()) return {};
      return settings.qa_robot_address + "/jsonp/api.php?question=" + request.value;
    case Service::kContentService: {
      if (settings.content_service_address.empty()) return {};
      // The word is appended only when has_word is set, which ReadChatCommand does only for an
      // argument-taking content-service command.
      std::string url = settings.content_service_address + "/txapi/" + request.content_name +
                        "/?key=" + Encoded(settings.content_service_key);
      if (request.has_word) url += "&word=" + request.value;
      return url;
    }
    case Service::kChatRobot:
      if (settings.chat_robot_address.empty()) return {};
      return settings.chat_robot_address + "/openapi/api?key=" + Encoded(settings.chat_robot_key) +
             "&info=" + request.value;
  }
  // Reached only for a value outside the enumerators.
  return {};
}

// The joining texts ("(", "---", CR LF) are added whatever the pieces hold, so a riddle whose two
// pieces come out empty still answers "()".
std::string CutChatCommandReply(ChatCommandCut cut, std::string_view reply,
                                std::string_view my_nick_name) {
  switch (cut) {
    case Cut::kHelp:
      return ChatCommandHelpText();
    case Cut::kRobotJoke:
      // Escapes are decoded before cutting, so the markers are matched against the decoded text.
      return Between(base::DecodeUnicodeEscapes(reply), "content\":\"", "\"}");
    case Cut::kRiddle:
      return Between(reply, "quest\":\"", "\"") + "(" + Between(reply, "result\":\"", "\"") + ")";
    case Cut::kTongueTwister:
      return WithLineBreaks(Between(reply, "content\":\"", "\"}]"));
    case Cut::kJoke:
      return Between(reply, "title\":\"", "\"") + std::string(kCrLf) +
             WithLineBreaks(Between(reply, "content\":\"", "\",\""));
    case Cut::kIdiomStory: {
      const std::string story = WithLineBreaks(Between(reply, "diangu\":\"", "\",\""));
      // This is the only cut with a fallback text: a missing story gives the apology instead of a
      // bare idiom and line break.
      if (story.empty()) return "抱歉！用尽洪荒之力也没有找到相关的内容！";
      return Between(reply, "chengyu\":\"", "\"") + std::string(kCrLf) + story;
    }
    case Cut::kFamousSaying:
      return Between(reply, "content\":\"", "\"") + "---" + Between(reply, "mrname\":\"", "\"");
    case Cut::kRobotAnswer:
      return base::GetTextAfterLast(reply, "?");
    case Cut::kParcel: {
      // Literal backslash-n sequences are removed, and then each "】" closes a line.
      std::string text = base::ReplaceAll(Between(reply, "text\":\"", "\"}"), "\\n", "");
      return base::ReplaceAll(std::move(text), "】", "】\r\n");
    }
    case Cut::kChatRobotText:
      return Between(reply, "text\":\"", "\"}");
    case Cut::kGuanyinStick:
      return FortuneStick(reply, ",type:观音灵签}", 4);
    case Cut::kYuelaoStick:
      return FortuneStick(reply, ",type:月老灵签}", 6);
    case Cut::kCaishenStick:
      return FortuneStick(reply, ",type:财神爷灵签}", kStickLabels.size());
    case Cut::kRobotChat: {
      // Fills the robot's placeholders: "[name]" becomes "你", and "[cqname]" becomes the nick name
      // passed in.
      std::string text = base::ReplaceAll(base::GetTextAfterLast(reply, "?"), "[name]", "你");
      return base::ReplaceAll(std::move(text), "[cqname]", my_nick_name);
    }
  }
  return {};
}

const std::string& ChatCommandHelpText() {
  // Built once, on the first call, as a function-local static; every later call returns the same
  // string.
  static const std::string text = [] {
    constexpr std::array<std::string_view, 22> kLines{{
        "接口调用方法",
        "#接口菜单  显示所有接口调用命令",
        "#关闭接口  关闭该好友或群的所有调用接口",
        "#开启接口  开启该好友或群的所有调用接口",
        "#说个笑话   随机发送一个笑话",
        "#说歇后语   随机发送一个歇后语",
        "#说饶口令   随机发送一个饶口令",
        "#说雷笑话   随机发送一个雷人笑话",
        "#说急转弯   随机发送一个说急转弯",
        "#说个名言   随机发送一个名言警句",
        "#典故XX     如#典故万事俱备",
        "#抽观音签   随机抽签并解签",
        "#抽月老签   随机抽签并解签",
        "#抽财神签   随机抽签并解签",
        "#接龙XXXX   如#接龙海枯石烂，会发送以烂字开头的成语",
        "#查天气XX   如#查天气成都，会发送成都当天天气情况",
        "#查快递XX   如#查快递123456789，即数字为运单号码",
        "#查手机XX   如#查手机13812345678，发送该号的归属地",
        "#查身份XX   如#查身份110101199003072316，数字为身份证号码",
        "#查吉凶XX   如#查吉凶王芳，王芳为姓名",
        "#查星座XX   如#查星座处女座",
        "以上调用指令不能有多余字符",
    }};
    std::string joined;
    for (const std::string_view line : kLines) {
      // CR LF goes only between lines, so the text has no trailing break.
      if (!joined.empty()) joined += kCrLf;
      joined += line;
    }
    return joined;
  }();
  return text;
}

}  // namespace rules
