#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "base/table.h"

namespace base {

// The group renames the program has made during the run, in the order they were made. The rule
// files follow a rename at once; a rule dialog open meanwhile edits a copy of the rules read
// before it, and replays the renames made since it opened onto that copy when it saves, so that
// its save does not write the old names back. Renames are rare (the owner's, and a locked name
// put back) and each is a few names, so the log is kept whole for the run.
class GroupRenameLog {
 public:
  struct Rename {
    std::string old_name;
    std::string new_name;
    std::string user_name;  // the group's, in the session the rename was made in
    // The groups listed under the old name or under the group's stable id just before the
    // rename, in list order, the group among them: which rules were its rules is judged against
    // these. A rule is the group's by that name or that id, and only a group listed under the
    // same can come first in the look-up and take it.
    std::vector<Row> listed_before;
    // The renames made at one moment (those of one close of the name-lock dialog) share this
    // number and their `listed_before` (the list before the first of them), and are replayed
    // together: one by one, a swap of two groups' names would undo itself. The log sets it.
    std::size_t batch = 0;
  };

  // Where the log stands: Since() of it gives the renames recorded afterwards.
  [[nodiscard]] std::size_t Mark() const;
  void Add(Rename rename);
  // Renames made at one moment, as one batch, in the order they were made.
  void AddBatch(std::vector<Rename> renames);
  [[nodiscard]] std::vector<Rename> Since(std::size_t mark) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Rename> renames_;
  std::size_t batches_ = 0;
};

}  // namespace base
