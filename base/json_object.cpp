/*
 * Implements JsonObject over one shared, member-ordered JSON document. ParsePath turns a dotted
 * path into name and index steps, and Follow walks them. Find serves the reads and classifies the
 * outcome as found, missing or broken. Slot serves the writes and creates a missing last member
 * under an existing parent. Every value read from text goes through ReadDocument, which checks
 * nesting depth, retries once after repair, and turns integral floats into integers. Each public
 * method catches all exceptions and falls back to an empty text, 0, false or a null document. Copy
 * shares the document, while GetMember and GetArrayItemObject copy the value they return.
 */
#include "base/json_object.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/json_text.h"

namespace base {
namespace {

using Json = nlohmann::ordered_json;

// One hop of a path: a member name, or with is_index an array position; only the field that
// is_index selects is read.
struct Step {
  bool is_index = false;
  std::string name;
  std::size_t index = 0;
};

// Whether a path may begin with "[n]" (GetText, GetMember, GetCount) or must begin with a name.
enum class Leading { kIndexAllowed, kNameOnly };

// "a.b[0][1].c" or, when allowed, "[2].a"; nullopt for a path that cannot be followed (an empty
// name, an index that is no decimal number, a stray bracket).
std::optional<std::vector<Step>> ParsePath(std::string_view path, Leading leading) {
  // Example: "a.b[0][1].c" gives name a, name b, index 0, index 1, name c; "[2].a" gives index 2,
  // then name a.
  std::vector<Step> steps;
  std::size_t i = 0;
  const auto read_indexes = [&]() -> bool {
    while (i < path.size() && path[i] == '[') {
      const std::size_t close = path.find(']', i);
      // A missing ']' fails here, and so does "[]", where the closing bracket comes right after
      // the opening one.
      if (close == std::string_view::npos || close == i + 1) return false;
      Step step;
      step.is_index = true;
      for (std::size_t k = i + 1; k < close; ++k) {
        const char c = path[k];
        // Refuses a digit before index * 10 + 9 could pass SIZE_MAX; a '[' inside the brackets, as
        // in "[1[2]", fails as a non-digit.
        if (c < '0' || c > '9' || step.index > (SIZE_MAX - 9) / 10) return false;
        step.index = step.index * 10 + static_cast<std::size_t>(c - '0');
      }
      steps.push_back(std::move(step));
      i = close + 1;
    }
    return true;
  };
  // A leading index is taken only here; after it, only the end of the path or a '.' followed by a
  // name may come.
  if (!path.empty() && path[0] == '[') {
    if (leading == Leading::kNameOnly || !read_indexes()) return std::nullopt;
    if (i == path.size()) return steps;
    if (path[i] != '.') return std::nullopt;
    ++i;
  }
  for (;;) {
    // A name ends at '.', '[' or ']'; a ']' right after a name, as in "a]", reaches the '.' test
    // below and fails.
    const std::size_t end = path.find_first_of(".[]", i);
    const std::string_view name = path.substr(i, end == std::string_view::npos ? end : end - i);
    // Catches "a..b", a trailing "." and a leading ".".
    if (name.empty()) return std::nullopt;
    steps.push_back(Step{false, std::string(name), 0});
    i = end == std::string_view::npos ? path.size() : end;
    if (!read_indexes()) return std::nullopt;
    if (i == path.size()) return steps;
    if (path[i] != '.') return std::nullopt;
    ++i;
  }
}

// The script engine this format comes from has one kind of number and prints an integral value
// without a fraction; integral values stored as integers print the same way.
void NormalizeNumbers(Json& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Example: 5.0 becomes unsigned 5 and -3.0 becomes signed -3, while 2.5, infinity and values
    // outside both integer ranges stay floats.
    if (std::isfinite(d) && d == std::floor(d)) {
      if (d >= 0 && d < 18446744073709551616.0) {
        value = static_cast<std::uint64_t>(d);
      } else if (d < 0 && d >= -9223372036854775808.0) {
        value = static_cast<std::int64_t>(d);
      }
    }
  } else if (value.is_structured()) {
    // Recurses into every array element and object member; ReadDocument bounds the depth before
    // this runs.
    for (Json& child : value) NormalizeNumbers(child);
  }
}

std::string Dump(const Json& value) {
  // Compact output (indent -1) with non-ASCII written as is; invalid UTF-8 is replaced instead of
  // making dump throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value a JSON text holds; nullopt when it is none. Nesting past the fixed depth is refused
// before anything walks it (every later step recurses); a string the strict reader refuses for
// one stray byte or half a surrogate pair is read with that part as U+FFFD rather than losing the
// whole reply.
std::optional<Json> ReadDocument(std::string_view text) {
  // The depth check comes first because parsing, normalizing and dumping all recurse.
  if (!JsonNestingWithin(text)) return std::nullopt;
  // With exceptions off, a syntax error gives a discarded value rather than throwing.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    const std::string repaired = RepairJsonText(text);
    // When repair changed nothing, the failure was not a string fault, so there is no second try.
    if (repaired == text) return std::nullopt;
    value = Json::parse(repaired, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
  }
  NormalizeNumbers(value);
  return value;
}

// A JSON text as a value; an empty text counts as an empty object.
std::optional<Json> ReadJson(std::string_view text) {
  // Only ReadJson treats empty as an object; ReadDocument, used by Parse, refuses empty text.
  if (text.empty()) return Json::object();
  return ReadDocument(text);
}

std::optional<Json> MakeValue(std::string_view value, bool value_is_json) {
  if (value_is_json) return ReadJson(value);
  // Without the JSON flag, the text becomes a JSON string value even if it looks like JSON.
  return Json(std::string(value));
}

// kMissing means only the last step found nothing; kBroken means the path did not parse, or a step
// before the last met nothing or null.
enum class Status { kFound, kMissing, kBroken };

struct Lookup {
  Status status = Status::kBroken;
  const Json* value = nullptr;
};

// Follows the steps the way a script would: a missing or null value in the middle of the path
// breaks it, a missing last member is merely missing.
Lookup Follow(const Json& root, const std::vector<Step>& steps) {
  const Json* current = &root;
  for (const Step& step : steps) {
    // current is nullptr when the previous step found nothing, so with {"a":{}}, "a.b" is missing
    // but "a.b.c" is broken.
    if (current == nullptr || current->is_null()) return {Status::kBroken, nullptr};
    const Json* next = nullptr;
    if (step.is_index) {
      // An out-of-range index, or an index or name applied to the wrong kind of value, leaves next
      // null.
      if (current->is_array() && step.index < current->size()) next = &(*current)[step.index];
    } else if (current->is_object()) {
      const auto found = current->find(step.name);
      if (found != current->end()) next = &*found;
    }
    current = next;
  }
  if (current == nullptr) return {Status::kMissing, nullptr};
  return {Status::kFound, current};
}

Lookup Find(const Json& root, std::string_view path, Leading leading, bool empty_is_root) {
  // An empty path is the root only when the caller allows it; otherwise the default Lookup reports
  // kBroken.
  if (path.empty()) return empty_is_root ? Lookup{Status::kFound, &root} : Lookup{};
  const std::optional<std::vector<Step>> steps = ParsePath(path, leading);
  if (!steps) return {};
  return Follow(root, *steps);
}

// The place the path names, made when it is missing and its parent exists; nullptr when the
// parent is missing or cannot hold it.
Json* Slot(Json& root, std::string_view path, bool empty_is_root) {
  if (path.empty()) return empty_is_root ? &root : nullptr;
  std::optional<std::vector<Step>> steps = ParsePath(path, Leading::kNameOnly);
  if (!steps) return nullptr;
  // The last step is copied before pop_back destroys it; the remaining steps lead to the parent.
  const Step last = steps->back();
  steps->pop_back();
  const Lookup parent_lookup = Follow(root, *steps);
  // Only the last step may be created; a null or missing parent refuses the write.
  if (parent_lookup.status != Status::kFound || parent_lookup.value->is_null()) return nullptr;
  // Follow only reads; the cast restores write access to a node of the mutable root passed in.
  Json& parent = const_cast<Json&>(*parent_lookup.value);
  if (last.is_index) {
    if (!parent.is_array()) return nullptr;
    // Growing pads with nulls: setting [3] on the array [1] gives [1,null,null,null] and returns
    // its last slot.
    if (last.index >= parent.size()) parent.get_ref<Json::array_t&>().resize(last.index + 1);
    return &parent[last.index];
  }
  if (!parent.is_object()) return nullptr;
  // operator[] inserts a null member when the name is absent; the caller then overwrites it.
  return &parent[last.name];
}

std::string TextOf(const Json& value, bool as_json) {
  // Null reads as empty text even with as_json, so a null and a missing member cannot be told
  // apart here.
  if (value.is_null()) return "";
  // A string comes back without quotes; with as_json it is dumped, quotes and escapes included.
  if (value.is_string() && !as_json) return value.get<std::string>();
  return Dump(value);
}

}  // namespace

JsonObject::JsonObject() : document_(std::make_shared<Json>(Json::object())) {}

JsonObject::JsonObject(std::shared_ptr<Json> document) : document_(std::move(document)) {}

// Both instances point at one document, so a write through either is seen by both.
JsonObject JsonObject::Copy() const { return JsonObject(document_); }

bool JsonObject::Parse(std::string_view json_text) {
  try {
    *document_ = nullptr;
    std::optional<Json> value = ReadDocument(json_text);
    if (!value) return false;
    *document_ = std::move(*value);
    // The text "null" parses but still returns false.
    return !document_->is_null();
  } catch (...) {
    *document_ = nullptr;
    return false;
  }
}

std::string JsonObject::ToText() const {
  try {
    return Dump(*document_);
  } catch (...) {
    return "";
  }
}

void JsonObject::SetProperty(std::string_view path, std::string_view value, bool value_is_json) {
  try {
    std::optional<Json> new_value = MakeValue(value, value_is_json);
    if (!new_value) return;
    // Passing false refuses an empty path, so the root cannot be replaced here; Assign does that.
    if (Json* slot = Slot(*document_, path, false)) *slot = std::move(*new_value);
  } catch (...) {
  }
}

void JsonObject::SetPropertyFromJson(std::string_view path, std::string_view json_text) {
  SetProperty(path, json_text, true);
}

void JsonObject::SetNumber(std::string_view path, double number) {
  try {
    Json value = number;
    // Normalizing makes 3.0 print as 3, matching numbers read from text.
    NormalizeNumbers(value);
    if (Json* slot = Slot(*document_, path, false)) *slot = std::move(value);
  } catch (...) {
  }
}

double JsonObject::GetNumber(std::string_view path) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kNameOnly, false);
    if (found.status != Status::kFound || !found.value->is_number()) return 0;
    // Integers stored after normalizing are converted to double here.
    return found.value->get<double>();
  } catch (...) {
    return 0;
  }
}

std::string JsonObject::GetJson(std::string_view path) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kNameOnly, false);
    return found.status == Status::kFound ? Dump(*found.value) : "";
  } catch (...) {
    return "";
  }
}

std::string JsonObject::GetText(std::string_view path, bool as_json) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kIndexAllowed, false);
    return found.status == Status::kFound ? TextOf(*found.value, as_json) : "";
  } catch (...) {
    return "";
  }
}

JsonObject JsonObject::GetMember(std::string_view path) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kIndexAllowed, false);
    // A deep copy into a new document, so later changes to either side do not reach the other.
    if (found.status == Status::kFound) return JsonObject(std::make_shared<Json>(*found.value));
  } catch (...) {
  }
  return JsonObject(std::make_shared<Json>(nullptr));
}

int JsonObject::GetCount(std::string_view path) const {
  try {
    // With {"a":null}: "" counts members, "a" and "x" give -2, and "a.b" or "x.y" give 0 because
    // the path broke before its end.
    const Lookup found = Find(*document_, path, Leading::kIndexAllowed, true);
    if (found.status == Status::kBroken) return 0;
    if (found.status == Status::kMissing || found.value->is_null()) return -2;
    if (found.value->is_structured()) return static_cast<int>(found.value->size());
    return 0;
  } catch (...) {
    return 0;
  }
}

void JsonObject::Push(std::string_view value, std::string_view path, bool value_is_json) {
  try {
    std::optional<Json> new_value = MakeValue(value, value_is_json);
    if (!new_value) return;
    // A missing last member is created as null and then becomes an array below.
    Json* target = Slot(*document_, path, true);
    if (target == nullptr) return;
    // A string or object found there is discarded: pushing "v" onto {"a":"s"} at "a" gives
    // {"a":["v"]}.
    if (!target->is_array()) *target = Json::array();
    target->push_back(std::move(*new_value));
  } catch (...) {
  }
}

JsonObject JsonObject::GetArrayItemObject(int index, std::string_view path) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kNameOnly, true);
    // A negative index, a non-array target or an index past the end falls through to the null
    // instance.
    if (index >= 0 && found.status == Status::kFound && found.value->is_array() &&
        static_cast<std::size_t>(index) < found.value->size()) {
      return JsonObject(std::make_shared<Json>((*found.value)[static_cast<std::size_t>(index)]));
    }
  } catch (...) {
  }
  return JsonObject(std::make_shared<Json>(nullptr));
}

std::string JsonObject::GetArrayItem(int index, std::string_view path, bool as_json) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kNameOnly, true);
    if (index >= 0 && found.status == Status::kFound && found.value->is_array() &&
        static_cast<std::size_t>(index) < found.value->size()) {
      return TextOf((*found.value)[static_cast<std::size_t>(index)], as_json);
    }
  } catch (...) {
  }
  return "";
}

void JsonObject::SetArrayItem(int index, std::string_view value, bool value_is_json) {
  try {
    // Works only when the root itself is an array; an object root is left as is.
    if (index < 0 || !document_->is_array()) return;
    std::optional<Json> new_value = MakeValue(value, value_is_json);
    if (!new_value) return;
    const auto at = static_cast<std::size_t>(index);
    auto& array = document_->get_ref<Json::array_t&>();
    // Example: index 3 on ["x"] gives ["x",null,null,value].
    if (at >= array.size()) array.resize(at + 1);
    array[at] = std::move(*new_value);
  } catch (...) {
  }
}

void JsonObject::RemoveArrayItem(int index) {
  try {
    if (index < 0 || !document_->is_array()) return;
    if (static_cast<std::size_t>(index) < document_->size()) {
      // Later elements shift down by one; an index past the end does nothing.
      document_->erase(static_cast<std::size_t>(index));
    }
  } catch (...) {
  }
}

void JsonObject::Reset(int type_code) {
  // Not wrapped in try, unlike the other writers; codes other than the three listed leave the
  // document unchanged.
  if (type_code == kNullOrMissing || type_code == kObject) {
    *document_ = Json::object();
  } else if (type_code == kArray) {
    *document_ = Json::array();
  }
}

// Without the JSON flag, the whole document becomes a single JSON string.
bool JsonObject::Assign(std::string_view value, bool value_is_json) {
  try {
    std::optional<Json> new_value = MakeValue(value, value_is_json);
    if (!new_value) return false;
    *document_ = std::move(*new_value);
    return true;
  } catch (...) {
    return false;
  }
}

bool JsonObject::Exists(std::string_view path) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kNameOnly, false);
    // A member that is present but null counts as absent.
    return found.status == Status::kFound && !found.value->is_null();
  } catch (...) {
    return false;
  }
}

int JsonObject::GetKeys(std::vector<std::string>& keys, std::string_view path) const {
  // Cleared first so a failed lookup returns 0 with an empty list, and the return value always
  // equals keys.size().
  keys.clear();
  try {
    const Lookup found = Find(*document_, path, Leading::kNameOnly, true);
    if (found.status != Status::kFound) return 0;
    if (found.value->is_object()) {
      for (const auto& item : found.value->items()) keys.push_back(item.key());
    } else if (found.value->is_array()) {
      // Array positions are listed as decimal texts starting at "0".
      for (std::size_t i = 0; i < found.value->size(); ++i) keys.push_back(std::to_string(i));
    }
  } catch (...) {
    keys.clear();
  }
  return static_cast<int>(keys.size());
}

int JsonObject::GetType(std::string_view path) const {
  try {
    const Lookup found = Find(*document_, path, Leading::kNameOnly, true);
    // Booleans fall through to kOther.
    if (found.status != Status::kFound || found.value->is_null()) return kNullOrMissing;
    if (found.value->is_number()) return kNumber;
    if (found.value->is_string()) return kString;
    if (found.value->is_array()) return kArray;
    if (found.value->is_object()) return kObject;
    return kOther;
  } catch (...) {
    return kNullOrMissing;
  }
}

void JsonObject::Clear() { *document_ = Json::object(); }

}  // namespace base
