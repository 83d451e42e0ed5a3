/*
 * Fills request-body templates and reads reply markers. FillJsonTemplate parses a template, merges
 * the whole-value placeholders into the text placeholders as their text, and walks every string
 * value with FillStrings. FillStrings swaps an exact whole-value match for its JSON value and
 * passes any other string to FillPlaceholders. NumberOrText and NumberOrTextJson both use
 * WrittenAsNumber to decide whether a service value goes back bare or quoted.
 */
#include "webclient/json_template.h"

#include "base/json_text.h"

namespace webclient {
namespace {

// Fewer than 20 digits, so std::stoull cannot overflow: "0" and "123" pass, while "", "0655" and
// "12a" do not.
bool WrittenAsNumber(std::string_view text) {
  return !text.empty() && text.size() < 20 && (text.front() != '0' || text.size() == 1) &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

void FillStrings(nlohmann::ordered_json& node, const Placeholders& values,
                 const JsonPlaceholders& whole_values) {
  if (node.is_string()) {
    // An exact match with a whole-value placeholder wins over text replacement, so a string that
    // is only "{n}" becomes the JSON value itself, e.g. the number 5 rather than the text "5".
    const auto whole = whole_values.find(node.get_ref<const std::string&>());
    if (whole != whole_values.end())
      node = whole->second;
    else
      node = FillPlaceholders(node.get_ref<const std::string&>(), values);
  } else if (node.is_structured()) {
    for (auto& child : node) FillStrings(child, values, whole_values);
  }
}

}  // namespace

std::string FillPlaceholders(std::string_view text, const Placeholders& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    // Only a '{' or '[' can open a placeholder; the first name in key order that the text
    // continues with is replaced, and the scan resumes after it.
    if (text[pos] == '{' || text[pos] == '[') {
      for (const auto& [name, value] : values) {
        if (text.compare(pos, name.size(), name) == 0) {
          out += value;
          pos += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[pos++];
  }
  return out;
}

bool FillJsonTemplate(std::string_view json_template, const Placeholders& values,
                      nlohmann::ordered_json& out) {
  return FillJsonTemplate(json_template, values, {}, out);
}

bool FillJsonTemplate(std::string_view json_template, const Placeholders& values,
                      const JsonPlaceholders& whole_values, nlohmann::ordered_json& out) {
  // Parsed without exceptions, so a malformed template gives a discarded value instead of
  // throwing.
  out = nlohmann::ordered_json::parse(json_template, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    out = nlohmann::ordered_json::object();
    return false;
  }
  Placeholders all = values;
  // Inside a longer string a whole-value placeholder becomes text: a string's own characters,
  // otherwise its compact JSON, so the number 5 reads "5".
  for (const auto& [name, value] : whole_values)
    all.emplace(name, value.is_string() ? value.get<std::string>() : DumpCompact(value));
  FillStrings(out, all, whole_values);
  return true;
}

std::string DumpCompact(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json NumberOrText(std::string_view text) {
  if (WrittenAsNumber(text)) return std::stoull(std::string(text));
  return std::string(text);
}

std::string NumberOrTextJson(std::string_view text) {
  // A number's JSON text is its digits as they are: no document is needed to write it.
  if (WrittenAsNumber(text)) return std::string(text);
  return base::JsonString(text);
}

bool ReplySaysSuccess(std::string_view reply) {
  constexpr std::string_view kMarker = "Ret\": 0";
  // Every occurrence is tried, so one zero Ret anywhere in the reply is enough; "Ret": 05 is
  // skipped, while a marker at the very end of the reply counts.
  for (std::size_t at = reply.find(kMarker); at != std::string_view::npos;
       at = reply.find(kMarker, at + 1)) {
    const std::size_t next = at + kMarker.size();
    if (next >= reply.size() || reply[next] < '0' || reply[next] > '9') return true;
  }
  return false;
}

}  // namespace webclient
