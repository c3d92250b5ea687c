#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marlox {

// `text` without the bytes of `characters` at both ends ("a b" from " \ta b\r" with
// " \t\r"). Formats that define their own white space name it: HTTP-style headers " \t",
// git's configuration " \t\r".
std::string_view trim(std::string_view text, std::string_view characters);

// Appends the last `digits` hexadecimal digits of `value`, most significant first, in
// lower case: (0x2a, 4) appends "002a".
void append_hex(std::string& out, std::uint64_t value, int digits);

// Two lower-case hexadecimal digits for each byte of `bytes`, in order: "\x01\xab" is
// "01ab".
std::string hex(std::string_view bytes);

}  // namespace marlox
