/*
 * Appends renames under one mutex and stamps each batch with a number counted from 1; Mark gives
 * the count recorded so far, and Since copies whatever was appended after it.
 */
#include "base/group_rename_log.h"

#include <utility>

namespace base {

std::size_t GroupRenameLog::Mark() const {
  std::lock_guard lock(mutex_);
  return renames_.size();
}

// A single rename becomes a batch of its own, with a fresh number.
void GroupRenameLog::Add(Rename rename) {
  std::vector<Rename> one;
  one.push_back(std::move(rename));
  AddBatch(std::move(one));
}

void GroupRenameLog::AddBatch(std::vector<Rename> renames) {
  std::lock_guard lock(mutex_);
  ++batches_;
  for (Rename& rename : renames) {
    rename.batch = batches_;
    renames_.push_back(std::move(rename));
  }
}

std::vector<GroupRenameLog::Rename> GroupRenameLog::Since(std::size_t mark) const {
  std::lock_guard lock(mutex_);
  if (mark >= renames_.size()) return {};
  return {renames_.begin() + static_cast<std::ptrdiff_t>(mark), renames_.end()};
}

}  // namespace base
