// An ignore file's text and a path from one input (the text before the last NUL byte, the
// path below the file's directory after it): the rules are read as the walker reads them
// and the path is matched as a file and as a directory.

#include "fuzz/fuzz_support.h"
#include "marlox-engine/walker_ignore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [text, relative] = marlox::fuzz::split_at_last_nul(marlox::fuzz::as_text(data, size));
  const auto rules = marlox::walker::IgnoreRules::parse(text);
  const std::string_view name = relative.substr(relative.rfind('/') + 1);
  rules.match(relative, name, false);
  rules.match(relative, name, true);
  marlox::walker::excludes_file_setting(text, [](const std::string&) { return "included"; });
  return 0;
}
