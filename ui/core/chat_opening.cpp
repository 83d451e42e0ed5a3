#include "ui/core/chat_opening.h"

#include <optional>

#include "base/time_util.h"

namespace ui {
namespace {

constexpr base::Control kStatus = base::Controls::标签_提示;

bool Refuse(base::AppState& app, std::string_view text) {
  app.port.SetText(kStatus, std::string(text));
  base::FlashPromptLabel(app.port);
  return false;
}

}  // namespace

ChatOpener OpenChatWithTransferPartner(int name_column) {
  return {"超级列表框_转帐_实时消息",
          base::transfer_row::kOtherParty,
          name_column,
          1,
          kNoFriendChosenText,
          true};
}

bool TakeChatPartner(base::AppState& app, ChatState& chat, const ChatOpener& opener, int row) {
  const base::Table* list = app.tables.Find(opener.list);
  // One read of the row, so that its two cells belong together whatever the workers do.
  const std::optional<base::Row> selected = list != nullptr ? list->GetRow(row) : std::nullopt;
  const auto cell = [&](int column) {
    return selected && column < static_cast<int>(selected->cells.size()) ? selected->cells[column]
                                                                         : std::string();
  };
  const std::string user_name = cell(opener.user_name_column);
  if (user_name.empty()) return Refuse(app, opener.empty_text);
  const std::string name = cell(opener.name_column);
  if (opener.refuses_self) {
    // The user's own rows are known by his user name as well as by the "我" the lists show
    // for him: a row written without that name is still his.
    const std::string me = app.state.session.Get().MyUserName;
    if (name == "我" || (!me.empty() && user_name == me)) return Refuse(app, kChatWithSelfText);
  }
  chat.Update([&](ChatValues& values) {
    values.ChatPartnerUserName = user_name;
    values.ChatPartnerName = name;
    values.ChatMode = opener.mode;
  });
  return true;
}

std::string ChatTitle(int mode, const std::string& partner_name) {
  return mode == 1 ? "正在与好友 " + partner_name + " 聊天中..."
                   : "正在 " + partner_name + " 群里聊天中...";
}

}  // namespace ui
