// A rule file of any content, read as every family reads its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "base/ini_file.h"
#include "rules/rule_catalogue.h"
#include "rules/rule_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Rule files are GBK on disk.
  const base::IniDocument document = base::IniDocument::Parse(base::Gb18030ToUtf8(bytes));
  for (const rules::RuleFamily& family : rules::AllRuleFamilies()) {
    const auto rows = rules::ParseRuleDocument(family, document);
    if (const auto built = rules::BuildRuleDocument(family, rows)) (void)built->Serialize();
  }
  return 0;
}
