// A member record file of any content: read it, append to it, read it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/app_state.h"
#include "webclient/member_records.h"

namespace {

const base::Paths& FuzzPaths() {
  static const base::Paths paths = [] {
    char folder[] = "/tmp/member_record_fuzz.XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    base::Paths p(folder);
    std::filesystem::create_directories(p.record_dir);
    return p;
  }();
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::Paths& paths = FuzzPaths();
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
  (void)webclient::ReadMemberRecord(paths, "@@fuzz");
  return 0;
}
