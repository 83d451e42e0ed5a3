#pragma once

#include <string>
#include <string_view>

#include "base/settings.h"

namespace rules {

// The chat commands as texts: which outside text service a command asks, with what, and how the
// service's reply is cut into the answer. No I/O here; rules/chat_commands.h does the asking.

enum class ChatCommandService { kNone, kQaRobot, kContentService, kChatRobot };

// How a reply becomes the answer; one per command (several commands share a cut).
enum class ChatCommandCut {
  kHelp,           // no request: the help text
  kRobotJoke,      // escapes decoded, the joke's content
  kRiddle,         // question + "(" + result + ")"
  kTongueTwister,  // the content, line breaks restored
  kJoke,           // title, CR LF, content
  kIdiomStory,     // idiom, CR LF, story; an apology when there is no story
  kFamousSaying,   // saying + "---" + author
  kRobotAnswer,    // the text after the reply's last "?"
  kParcel,         // the chat robot's text, one line per stage
  kChatRobotText,  // the chat robot's text
  kGuanyinStick,   // fortune sticks: escapes decoded, the labelled fields on lines of their own
  kYuelaoStick,
  kCaishenStick,
  kRobotChat,  // as kRobotAnswer, with the robot's name placeholders filled in
};

// One command, read from its text: the service, and the query value it sends (already
// percent-encoded: outside text never changes the address's meaning).
struct ChatCommandRequest {
  ChatCommandService service = ChatCommandService::kNone;
  ChatCommandCut cut = ChatCommandCut::kHelp;
  std::string content_name;  // the content service's path piece
  std::string value;         // question, info, or the content service's word
  bool has_word = false;     // the content service is sent `value` as its word
};

// The first command word found anywhere in the text (with case), in the fixed order, decides;
// its argument is the text after the word's last occurrence. A text with no command word is a
// question for the question-answer robot.
[[nodiscard]] ChatCommandRequest ReadChatCommand(std::string_view text);

// The GET address of the request, from the service addresses and access keys of the settings;
// empty for a command that asks nothing, or when the service's address is not configured. The
// address holds an access key: it is never logged.
[[nodiscard]] std::string ChatCommandUrl(const ChatCommandRequest& request,
                                         const base::Settings& settings);

// The answer cut from a service's reply (empty after a failed request). `my_nick_name` fills the
// robot's placeholder for the user.
[[nodiscard]] std::string CutChatCommandReply(ChatCommandCut cut, std::string_view reply,
                                              std::string_view my_nick_name);

// The commands' help text: its lines joined by CR LF.
[[nodiscard]] const std::string& ChatCommandHelpText();

}  // namespace rules
