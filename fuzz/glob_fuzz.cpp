// A glob and a path from one input (the glob before the last NUL byte, the path after it):
// compiled in both dialects and matched. The shortcuts a pattern takes for plain names and
// "*.ext" must answer as the general automaton does.

#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "marlox-engine/glob.h"
#include "marlox-engine/glob_program.h"

namespace {

void match_in(std::string_view glob, std::string_view path, marlox::GlobSyntax syntax) {
  auto compiled = marlox::GlobPattern::compile(glob, syntax);
  auto parsed = marlox::glob::parse(glob, syntax);
  marlox::fuzz::check(compiled.index() == parsed.index(), "compiling fails as parsing does");
  const auto* pattern = std::get_if<marlox::GlobPattern>(&compiled);
  if (!pattern) return;
  const auto program = marlox::GlobProgram::from(std::get<marlox::glob::Parsed>(parsed));
  marlox::fuzz::check(pattern->matches(path) == program.matches(path),
                      "a pattern matches as its automaton does");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [glob, path] = marlox::fuzz::split_at_last_nul(marlox::fuzz::as_text(data, size));
  match_in(glob, path, marlox::GlobSyntax::Config);
  match_in(glob, path, marlox::GlobSyntax::Ignore);

  auto set = marlox::compile_globs({std::string(glob)});
  if (auto* globs = std::get_if<marlox::GlobSet>(&set)) globs->matches(path);
  return 0;
}
