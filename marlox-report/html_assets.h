#pragma once

#include <string_view>

namespace marlox {

// The page's style sheet and script, embedded at build time from marlox-lint/html/.
extern const std::string_view kHtmlStyle;
extern const std::string_view kHtmlScript;

}  // namespace marlox
