#pragma once

#include <filesystem>
#include <string>

namespace ui {

// The status line texts of a click on a row of the main window's lists.
// Friend and member: nick + " 说：" + signature, or a stock text for an empty signature; the
// member's uin, when known, follows the nick in brackets.
[[nodiscard]] std::string FriendHint(const std::string& nick, const std::string& signature);
[[nodiscard]] std::string MemberHint(const std::string& nick, const std::string& uin,
                                     const std::string& signature);
[[nodiscard]] std::string FriendRequestHint(const std::string& requester,
                                            const std::string& request_text);
[[nodiscard]] std::string GroupRowHint(const std::string& group_name);
[[nodiscard]] std::string FriendCountText(int friends);
[[nodiscard]] std::string RemarkChangedText(const std::string& nick, const std::string& remark);
[[nodiscard]] std::string GroupRenameText(const std::string& old_name, const std::string& result);
// A click whose work found no thread to run on (the system has none left).
inline constexpr const char* kWorkerRefusedText = "系统繁忙，操作未能开始，请稍后再试";

// Deletes the member points file data/edb/<group name>.edb under the program folder. A name that
// is no plain file name (empty, a separator, a leading dot, NUL) deletes nothing, nor does
// anything but a plain file. True when a file was deleted.
bool DeleteMemberPointsFile(const std::filesystem::path& program_dir,
                            const std::string& group_name);

}  // namespace ui
