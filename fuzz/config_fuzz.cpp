// A configuration file's text through the loader as `Config::load` reads it once the file
// is in memory: the UTF-8 check, the TOML reader, the key checks with their suggestions and
// the schema; then what a run does with a loaded file (section warnings, glob lists).

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "marlox-base/utf8.h"
#include "marlox-engine/config.h"
#include "marlox-engine/config_toml.h"
#include "marlox-engine/registry.h"

namespace {

void use(const marlox::Config& config) {
  std::vector<std::string> warnings;
  marlox::check_sections(config, "marlox-lint.toml", marlox::language_ids(), warnings);
  for (const auto& globs : {config.domains, config.exclude}) {
    if (!globs) continue;
    auto built = marlox::build_globs(*globs);
    if (built) {
      for (const std::string& glob : *globs) built->matches(glob);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = marlox::fuzz::as_text(data, size);
  if (!marlox::is_valid_utf8(text)) return 0;  // the loader refuses it before reading
  auto loaded = marlox::config_from_toml(text);
  if (!loaded) {
    marlox::fuzz::check(!loaded.error().message.empty(), "a configuration error has a message");
    return 0;
  }
  use(*loaded);
  return 0;
}
