// An INI file of any content: read, look up, change and write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // As the program reads a file: GB18030, or UTF-8 after a byte-order mark.
  base::IniDocument document = base::IniDocument::Parse(base::GbkFileText(bytes));
  for (const std::string& section : document.SectionNames())
    for (const std::string& key : document.KeyNames(section)) (void)document.Get(section, key);
  document.Set("configure", "total", "1\r\n2");
  document.Set("new", "key", "value");
  document.RemoveKey("configure", "choice1");
  const std::string written = document.Serialize();
  // A written file reads back to what was set.
  const base::IniDocument again = base::IniDocument::Parse(written);
  if (again.Get("new", "key") != "value") __builtin_trap();
  return 0;
}
