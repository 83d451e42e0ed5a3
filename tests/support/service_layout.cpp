/*
 * Writes nlohmann ordered JSON in the fake service's text layout by walking the value recursively:
 * WriteServiceLayout appends to one output string, puts each object member on its own line, and
 * lays out arrays according to the chosen ArrayLayout. Scalars use nlohmann's compact dump.
 * ServiceLayout wraps the walk and returns the string. The two record builders insert members in a
 * fixed order, which ordered_json keeps, so the written text lists them in that order.
 */
#include "support/service_layout.h"

namespace testing_support {

using Json = nlohmann::ordered_json;

void WriteServiceLayout(const Json& value, std::string& out, ArrayLayout arrays) {
  if (value.is_object()) {
    // An empty object is written as {} with no line breaks.
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ",\n";
      first = false;
      // The key is dumped as a JSON string, so quotes and escapes follow JSON; the replace handler
      // substitutes invalid UTF-8 instead of throwing.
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
    // Only the first item decides. For example, compact [{"a":1},{"b":2}] becomes "[{\n\"a\":
    // 1\n}\n,{\n\"b\": 2\n}\n]", while compact [1,2] stays "[1,2]".
    const bool own_lines = arrays == ArrayLayout::kItemPerLine || value.front().is_structured();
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
  // An indent of -1 writes scalars on one line.
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ServiceLayout(const Json& value, ArrayLayout arrays) {
  std::string out;
  WriteServiceLayout(value, out, arrays);
  return out;
}

// The argument is taken by value so that member_list and sex can be moved into the record.
Json ServiceContactRecord(ContactFields f) {
  return Json{{"Uin", 0},
              {"UserName", f.user_name},
              {"NickName", f.nick_name},
              {"HeadImgUrl", f.head_img_url},
              {"ContactFlag", f.contact_flag},
              {"MemberCount", f.member_count},
              {"MemberList", std::move(f.member_list)},
              {"RemarkName", ""},
              {"HideInputBarFlag", 0},
              {"Sex", std::move(f.sex)},
              {"Signature", f.signature},
              {"VerifyFlag", 0},
              {"OwnerUin", 0},
              {"PYInitial", ""},
              {"PYQuanPin", ""},
              {"RemarkPYInitial", ""},
              {"RemarkPYQuanPin", ""},
              {"StarFriend", 0},
              {"AppAccountFlag", 0},
              {"Statues", 0},
              {"AttrStatus", 0},
              {"Province", f.province},
              {"City", f.city},
              {"Alias", f.alias},
              {"SnsFlag", 0},
              {"UniFriend", 0},
              {"DisplayName", f.display_name},
              {"ChatRoomId", 0},
              {"KeyWord", ""},
              {"EncryChatRoomId", f.encry_chat_room_id},
              {"IsOwner", 0}};
}

Json ServiceMemberListEntry(Json uin, const std::string& user_name, const std::string& nick_name,
                            const std::string& display_name) {
  return Json{{"Uin", std::move(uin)}, {"UserName", user_name},
              {"NickName", nick_name}, {"AttrStatus", 0},
              {"PYInitial", ""},       {"PYQuanPin", ""},
              {"RemarkPYInitial", ""}, {"RemarkPYQuanPin", ""},
              {"MemberStatus", 0},     {"DisplayName", display_name},
              {"KeyWord", ""}};
}

// Both members must exist and Count must be an unsigned integer, so a negative or fractional Count
// fails the check.
bool CountIsListSize(const Json& body) {
  const auto count = body.find("Count");
  const auto list = body.find("List");
  return count != body.end() && list != body.end() && count->is_number_unsigned() &&
         list->is_array() && count->get<std::size_t>() == list->size();
}

}  // namespace testing_support
