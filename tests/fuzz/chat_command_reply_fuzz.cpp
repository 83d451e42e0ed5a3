// A text service's reply cut by every chat command, and any text read as a command: no cut may
// fail, and a command's query value must stay inside the address (percent-encoded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/chat_command_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using Cut = rules::ChatCommandCut;
  for (int cut = static_cast<int>(Cut::kHelp); cut <= static_cast<int>(Cut::kRobotChat); ++cut)
    (void)rules::CutChatCommandReply(static_cast<Cut>(cut), text, "nick");
  const rules::ChatCommandRequest request = rules::ReadChatCommand(text);
  for (const char c : request.value) {
    const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '-' || c == '.' || c == '%';
    if (!safe) std::abort();
  }
  return 0;
}
