#include "base/group_rename_log.h"

#include <utility>

namespace base {

std::size_t GroupRenameLog::Mark() const {
  std::lock_guard lock(mutex_);
  return renames_.size();
}

void GroupRenameLog::Add(Rename rename) {
  std::lock_guard lock(mutex_);
  renames_.push_back(std::move(rename));
}

std::vector<GroupRenameLog::Rename> GroupRenameLog::Since(std::size_t mark) const {
  std::lock_guard lock(mutex_);
  if (mark >= renames_.size()) return {};
  return {renames_.begin() + static_cast<std::ptrdiff_t>(mark), renames_.end()};
}

}  // namespace base
