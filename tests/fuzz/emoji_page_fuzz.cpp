// The emoji picker's page, as the picker reads it from its file (GBK on disk).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "ui/core/emoji_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ui::EmojiPage page = ui::ParseEmojiPage(base::Gb18030ToUtf8(bytes));
  for (const ui::EmojiArea& area : page.areas) {
    // Every area taken has a link, and its code is a part of that link.
    if (area.link.empty()) std::abort();
    if (area.link.find(ui::EmojiCodeOfTarget(area.link)) == std::string::npos) std::abort();
  }
  return 0;
}
