#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace base {

// One JSON document read and written by dotted paths such as "User.NickName" or
// "SyncKey.List[0].Key" (member names joined by ".", each optionally followed by [n] with a
// 0-based index). GetText, GetMember and GetCount also accept a path that begins with [n], an
// index into a root array; the other path operations need a path that begins with a member name.
// The operations marked "empty = root" address the whole document when the path is empty.
//
// Nothing throws: a path that cannot be followed, or a target of the wrong kind, changes nothing
// and gives an empty text, 0, false or an empty list (GetCount has its own values, below).
// Numbers print as a script engine prints them (5, not 5.0); integers keep every digit, also
// above 2^53. Text is UTF-8 in and out.
//
// An instance belongs to one thread. Copy() gives a second instance on the same document; the
// C++ copy operations are deleted so that sharing is always asked for.
class JsonObject {
 public:
  // Type codes of GetType.
  static constexpr int kNullOrMissing = 0;
  static constexpr int kNumber = 2;
  static constexpr int kObject = 4;
  static constexpr int kArray = 5;
  static constexpr int kString = 6;
  static constexpr int kOther = -1;  // true and false

  JsonObject();  // an empty object
  JsonObject(JsonObject&&) noexcept = default;
  JsonObject& operator=(JsonObject&&) noexcept = default;
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // A second instance sharing this one's document.
  [[nodiscard]] JsonObject Copy() const;

  // Replaces the document by the value the text holds; true when that value is not null. A text
  // that is not JSON leaves the document null.
  bool Parse(std::string_view json_text);
  // The whole document as compact JSON.
  [[nodiscard]] std::string ToText() const;

  // Sets the member at the path to the text as a string, or with `value_is_json` to the value
  // the JSON text holds (an empty text counts as an empty object). A missing parent, or a JSON
  // text that does not parse, changes nothing.
  void SetProperty(std::string_view path, std::string_view value, bool value_is_json = false);
  void SetPropertyFromJson(std::string_view path, std::string_view json_text);
  void SetNumber(std::string_view path, double number);
  // The member as a number; 0 when it is missing or is no number.
  [[nodiscard]] double GetNumber(std::string_view path) const;
  // The member as compact JSON; empty when it is missing.
  [[nodiscard]] std::string GetJson(std::string_view path) const;
  // A string unchanged, a number in decimal digits, true/false as such, an object or array as
  // compact JSON; with `as_json` always compact JSON. Empty when missing or null.
  [[nodiscard]] std::string GetText(std::string_view path, bool as_json = false) const;
  // A new instance holding a copy of the member (null when it is missing).
  [[nodiscard]] JsonObject GetMember(std::string_view path) const;
  // Elements of an array or members of an object at the path (empty = root); 0 for a string,
  // number or truth value; -2 when the path's last member is missing or null; 0 when an earlier
  // member of the path is missing or null.
  [[nodiscard]] int GetCount(std::string_view path = "") const;
  // Appends the value (a string, or with `value_is_json` the JSON value) to the array at the
  // path (empty = root); a target that is no array is first replaced by an empty one.
  void Push(std::string_view value, std::string_view path = "", bool value_is_json = false);
  [[nodiscard]] JsonObject GetArrayItemObject(int index, std::string_view path = "") const;
  [[nodiscard]] std::string GetArrayItem(int index, std::string_view path = "",
                                         bool as_json = false) const;
  // Element `index` of the root array; an index past the end fills the gap with nulls.
  void SetArrayItem(int index, std::string_view value, bool value_is_json = false);
  void RemoveArrayItem(int index);
  // kNullOrMissing or kObject: an empty object; kArray: an empty array; any other code: nothing.
  void Reset(int type_code);
  // The document becomes the value; false (and nothing changes) when a JSON text does not parse.
  bool Assign(std::string_view value, bool value_is_json = false);
  // True when the member exists and is not null.
  [[nodiscard]] bool Exists(std::string_view path) const;
  // Fills `keys` with the member names of the object at the path (empty = root) in order, or
  // "0", "1", ... for an array, and returns how many.
  int GetKeys(std::vector<std::string>& keys, std::string_view path = "") const;
  [[nodiscard]] int GetType(std::string_view path = "") const;
  // The document becomes an empty object.
  void Clear();

 private:
  explicit JsonObject(std::shared_ptr<nlohmann::ordered_json> document);

  std::shared_ptr<nlohmann::ordered_json> document_;
};

}  // namespace base
