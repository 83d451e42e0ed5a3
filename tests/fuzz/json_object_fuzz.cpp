// Any reply through the JsonObject: parse, the reads the session start and the loop make, and
// writing the document out again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  base::JsonObject json;
  if (!json.Parse(text)) return 0;
  (void)json.GetText("User.UserName");
  (void)json.GetCount("SyncKey.List");
  (void)json.GetText("SyncKey.List[0].Val");
  (void)json.GetText("AddMsgList[0].Content", true);
  (void)json.GetType();
  std::vector<std::string> keys;
  (void)json.GetKeys(keys);
  const std::string written = json.ToText();
  // What the writer wrote, the reader reads.
  base::JsonObject again;
  if (!again.Parse(written) || again.ToText() != written) __builtin_trap();
  return 0;
}
