#pragma once

#include <string>
#include <string_view>

namespace marlox {

// Untrusted text (file names, names from sources, configuration values) made safe to print
// in a line of text: a control character could end the line early, start a line that a CI
// runner reads as a command ("::error::...") or drive the terminal. Control characters are
// the C0 bytes, DEL and the C1 characters U+0080 to U+009F.

// Git's quoting of paths: a text without control characters as it is; otherwise the text
// in double quotes, with the C escapes \a \b \t \n \v \f \r \" \\ and three octal digits
// for every other byte of a control character: "x\n::error::y.go".
std::string quote_controls(std::string_view text);

// The same escapes in place, without quotes and leaving quotes and backslashes alone: for
// whole messages, whose untrusted parts are not told apart from the rest.
std::string escape_controls(std::string_view text);

}  // namespace marlox
