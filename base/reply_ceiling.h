#pragma once

#include <cstddef>

namespace base {

// The most body bytes a request keeps, counted after a compressed reply is decoded: a few
// hundred kilobytes of gzip can inflate to gigabytes. A reply past its ceiling fails the request
// as a lost connection does.

// The web interface's replies: a webwxinit of 740 groups of 500 members is about 104 MB.
inline constexpr std::size_t kServiceReplyCeiling = std::size_t{256} << 20;
// The forum's pages and pictures and the text services' answers, which are short.
inline constexpr std::size_t kOutsideReplyCeiling = std::size_t{8} << 20;

}  // namespace base
