#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// The text as a gzip stream (RFC 1952), for fakes that send a compressed body of their own
// with "Content-Encoding: gzip". Long runs shrink a thousandfold, so a reply that inflates to
// megabytes costs the fake kilobytes.
[[nodiscard]] std::string Gzip(std::string_view text);

}  // namespace testing_support
