#pragma once

#include <string_view>
#include <vector>

namespace webclient {

// The elements of the array that a top-level member of a JSON reply holds, each exactly as it
// stands in the reply text (the service's spacing and escapes kept), in order. Empty when the
// text is no object, lacks the member or the member is no array; a text cut off in the middle
// gives the elements that were complete. The views point into `reply`.
[[nodiscard]] std::vector<std::string_view> CutArrayElements(std::string_view reply,
                                                             std::string_view member);

// The position just past the "}" that closes the object in which `from` lies, for a `from` that
// stands between tokens (outside any string) of JSON text; npos when the text ends first.
[[nodiscard]] std::size_t EnclosingObjectEnd(std::string_view text, std::size_t from);

}  // namespace webclient
