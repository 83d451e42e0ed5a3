#pragma once

#include <string>

namespace ui {

// Hands an absolute web address to the desktop's browser. Callers pass only addresses that
// ResolveForumAddress accepted.
void OpenInBrowser(const std::string& url);

}  // namespace ui
