// A member record file of any content: read it, append to it, read it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/file_io.h"
#include "fuzz_paths.h"
#include "webclient/member_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::Paths& paths = fuzz::FuzzPaths("member_record_fuzz", &base::Paths::record_dir);
  const std::filesystem::path file = paths.record_dir / "@@fuzz.ini";
  {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  const auto before = webclient::ReadMemberRecord(paths, "@@fuzz");
  // Members are read only where the file holds keys for them.
  if (before.size() > size) std::abort();
  webclient::MemberRecordEntry member;
  member.UserName = "@new";
  member.NickName = "新";
  (void)webclient::AppendMemberRecord(paths, "@@fuzz", member);
  // A change in one step: every member read is written back but the one taken out.
  std::size_t kept = 0;
  const bool changed = webclient::UpdateMemberRecord(paths, "@@fuzz", [&kept](auto& members) {
    std::erase_if(members,
                  [](const webclient::MemberRecordEntry& m) { return m.UserName == "@new"; });
    kept = members.size();
    return true;
  });
  if (changed && webclient::ReadMemberRecord(paths, "@@fuzz").size() > kept) std::abort();
  return 0;
}
