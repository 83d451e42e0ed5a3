#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace testing_support {

// How the fake service writes arrays of objects.
enum class ArrayLayout {
  kCompact,      // scalars as [1,2]; objects as [{...}\n,{...}]
  kItemPerLine,  // every item on lines of its own: [\n1,\n2\n]
};

// A JSON value as the web interface writes it: one object member per line, `"Key": value`, LF,
// no indentation. The reply parsers cut replies by markers and patterns that depend on it.
void WriteServiceLayout(const nlohmann::ordered_json& value, std::string& out,
                        ArrayLayout arrays = ArrayLayout::kCompact);
[[nodiscard]] std::string ServiceLayout(const nlohmann::ordered_json& value,
                                        ArrayLayout arrays = ArrayLayout::kCompact);

// The members of one contact record (webwxbatchgetcontact, webwxinit) that differ between
// contacts; every other member has the service's constant value.
struct ContactFields {
  std::string user_name, nick_name, head_img_url;
  int contact_flag = 0;
  int member_count = 0;
  nlohmann::ordered_json member_list = nlohmann::ordered_json::array();
  nlohmann::ordered_json sex = 0;
  std::string signature, province, city, alias, display_name, encry_chat_room_id;
};
// One contact record, its members in the service's order.
[[nodiscard]] nlohmann::ordered_json ServiceContactRecord(ContactFields fields);
// One entry of a group record's MemberList, its members in the service's order.
[[nodiscard]] nlohmann::ordered_json ServiceMemberListEntry(nlohmann::ordered_json uin,
                                                            const std::string& user_name,
                                                            const std::string& nick_name,
                                                            const std::string& display_name);

// The most entries one webwxbatchgetcontact may ask for.
inline constexpr std::size_t kMaxBatchEntries = 50;

// Whether a request body's Count is the number of entries of its List, as the service requires.
[[nodiscard]] bool CountIsListSize(const nlohmann::ordered_json& body);

}  // namespace testing_support
