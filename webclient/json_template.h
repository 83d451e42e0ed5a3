#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace webclient {

// Request bodies that carry outside text (a message, a group or remark name, a user name) are
// filled through the JSON writer: a template's placeholders are replaced inside its string
// values only, and every value is written back escaped, so no text can end a string early,
// add a member or fill another placeholder.

using Placeholders = std::map<std::string, std::string, std::less<>>;

// Replaces the placeholders of `text` in one left-to-right pass: an inserted value is never
// searched again, so a value that looks like a placeholder stays as it is.
[[nodiscard]] std::string FillPlaceholders(std::string_view text, const Placeholders& values);

// Parses the template into `out` and replaces the placeholders of every string value (at any
// depth). False, with an empty object in `out`, when the template is no JSON object.
[[nodiscard]] bool FillJsonTemplate(std::string_view json_template, const Placeholders& values,
                                    nlohmann::ordered_json& out);

// Placeholders that stand for a whole value: a string value that is exactly the placeholder
// becomes the JSON value (a number stays a number); inside a longer string the placeholder is
// replaced by the value's text.
using JsonPlaceholders = std::map<std::string, nlohmann::ordered_json, std::less<>>;
[[nodiscard]] bool FillJsonTemplate(std::string_view json_template, const Placeholders& values,
                                    const JsonPlaceholders& whole_values,
                                    nlohmann::ordered_json& out);

// Compact JSON text (no blanks), the bytes of the text kept as they are; invalid UTF-8 is
// replaced rather than failing.
[[nodiscard]] std::string DumpCompact(const nlohmann::ordered_json& json);

// A value the service handed out as a number (a user number, a synchronisation key or value) as
// it goes back into a body: a bare number when the text is one as JSON writes numbers (digits
// without a leading zero, at most 19 of them, so it fits 64 bits), else the text as a JSON
// string. So "0655" stays "0655" rather than becoming 655, and nothing but a number is ever
// written bare.
[[nodiscard]] nlohmann::ordered_json NumberOrText(std::string_view text);
// The same value as compact JSON text, for bodies joined from pieces of text.
[[nodiscard]] std::string NumberOrTextJson(std::string_view text);

// True when the reply says the operation succeeded: `Ret": 0` not followed by another digit.
[[nodiscard]] bool ReplySaysSuccess(std::string_view reply);

}  // namespace webclient
