/*
 * Builds the fixed status-line and notice texts of the main window's lists by joining the given
 * names and texts with stock wording, and deletes a group's member points file. Every text
 * function only builds a string. Only DeleteMemberPointsFile touches the disk, and it first checks
 * the group name and the file's kind.
 */
#include "ui/core/page_hints.h"

#include <system_error>

namespace ui {
namespace {

constexpr const char* kLazy = "这家伙很懒，什么都没有说";

// The set is built with an explicit length of 3 so that NUL is one of the searched characters
// instead of ending the literal; the leading-dot test also refuses "." and "..".
bool PlainFileName(const std::string& name) {
  return !name.empty() && name.front() != '.' &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

std::string FriendHint(const std::string& nick, const std::string& signature) {
  return nick + " 说：" + (signature.empty() ? kLazy : signature);
}

std::string MemberHint(const std::string& nick, const std::string& uin,
                       const std::string& signature) {
  // The uin goes into the name passed on: nick "Tom" with uin "123" becomes "Tom(123)" before the
  // signature text is added.
  return FriendHint(uin.empty() ? nick : nick + "(" + uin + ")", signature);
}

std::string FriendRequestHint(const std::string& requester, const std::string& request_text) {
  return requester + " 说：" + (request_text.empty() ? "没有填写验证内容" : request_text);
}

std::string GroupRowHint(const std::string& group_name) {
  return "当前选中群：" + group_name + "  双击鼠标左键可在群内聊天";
}

std::string FriendCountText(int friends) {
  return "所有好友读取完成，共：" + std::to_string(friends) + " 位好友！";
}

std::string RemarkChangedText(const std::string& nick, const std::string& remark) {
  return "修改备注成功啦！" + nick + " 的备注名已修改为：" + remark;
}

std::string GroupRenameText(const std::string& old_name, const std::string& result) {
  return "修改群 " + old_name + " " + result;
}

bool DeleteMemberPointsFile(const std::filesystem::path& program_dir,
                            const std::string& group_name) {
  if (!PlainFileName(group_name)) return false;
  const std::filesystem::path file = program_dir / "data" / "edb" / (group_name + ".edb");
  std::error_code error;
  // symlink_status does not follow a link, so a symlink, a directory, a missing file or a failed
  // status all count as not a regular file and nothing is removed.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return false;
  // remove returns false when nothing was removed; the error is checked as well, because the
  // error_code overload reports failure there instead of throwing.
  return std::filesystem::remove(file, error) && !error;
}

}  // namespace ui
