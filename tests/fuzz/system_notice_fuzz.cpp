// A system notice of any text: read it as a rename and as a join notice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/system_notice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto rename = rules::ReadRenameNotice(text);
  // A notice is one kind or none: a rename is never also read as a join.
  if (rename && rules::ReadJoinNotice(text)) std::abort();
  if (rename) {
    // The renamer's name and the new name are cut from the notice itself.
    if (rename->renamer.size() >= size || rename->new_name.size() >= size) std::abort();
  }
  if (const auto join = rules::ReadJoinNotice(text)) {
    std::size_t names = join->inviter.size();
    for (const auto& invitee : join->invitees) names += invitee.size();
    if (join->invitees.empty() || names >= size) std::abort();
  }
  return 0;
}
