#pragma once

// git, run as a program: with an argument vector and fixed options, never through a shell.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marlox {

struct GitOutput {
  int status = 0;   // the exit status; -1 when git ended by a signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs git in `directory` with `arguments`, after options that keep its output the same
// whatever the user's configuration says (raw path bytes, no pager, no signature checks,
// no external diff programs), with `input` on its standard input. Nothing when git cannot
// be started: it is not installed.
std::optional<GitOutput> run_git(const std::filesystem::path& directory,
                                 const std::vector<std::string>& arguments,
                                 std::string_view input = {});

}  // namespace marlox
