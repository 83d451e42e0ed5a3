#include "support/service_layout.h"

namespace testing_support {

using Json = nlohmann::ordered_json;

void WriteServiceLayout(const Json& value, std::string& out, ArrayLayout arrays) {
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ",\n";
      first = false;
      out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ": ";
      WriteServiceLayout(member, out, arrays);
    }
    out += "\n}";
    return;
  }
  if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
      return;
    }
    const bool own_lines =
        arrays == ArrayLayout::kItemPerLine || value.front().is_structured();
    const char* separator = arrays == ArrayLayout::kItemPerLine ? ",\n" : (own_lines ? "\n," : ",");
    out += arrays == ArrayLayout::kItemPerLine ? "[\n" : "[";
    bool first = true;
    for (const Json& item : value) {
      if (!first) out += separator;
      first = false;
      WriteServiceLayout(item, out, arrays);
    }
    out += own_lines ? "\n]" : "]";
    return;
  }
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ServiceLayout(const Json& value, ArrayLayout arrays) {
  std::string out;
  WriteServiceLayout(value, out, arrays);
  return out;
}

}  // namespace testing_support
