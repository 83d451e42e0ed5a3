#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace testing_support {

// How the fake service writes arrays of objects.
enum class ArrayLayout {
  kCompact,       // scalars as [1,2]; objects as [{...}\n,{...}]
  kItemPerLine,   // every item on lines of its own: [\n1,\n2\n]
};

// A JSON value as the web interface writes it: one object member per line, `"Key": value`, LF,
// no indentation. The reply parsers cut replies by markers and patterns that depend on it.
void WriteServiceLayout(const nlohmann::ordered_json& value, std::string& out,
                        ArrayLayout arrays = ArrayLayout::kCompact);
[[nodiscard]] std::string ServiceLayout(const nlohmann::ordered_json& value,
                                        ArrayLayout arrays = ArrayLayout::kCompact);

}  // namespace testing_support
