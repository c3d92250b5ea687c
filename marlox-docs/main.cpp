// Writes the manual page and the shell completions of marlox-lint, generated from the
// option table its command line is parsed with, into one directory:
//   marlox-docs DIRECTORY VERSION DATE LANGUAGES
// LANGUAGES is how the manual names the languages of the build, such as "Go and Vue".
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "marlox-docs/completions.h"
#include "marlox-docs/manual.h"
#include "marlox-docs/option_table.h"
#include "marlox-engine/registry.h"
#include "marlox-lint/args.h"

namespace {

bool write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out) return true;
  std::cerr << "marlox-docs: " << path.string() << ": cannot be written\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: marlox-docs DIRECTORY VERSION DATE LANGUAGES\n";
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::unique_ptr<CLI::App> app = marlox::command_line_app(marlox::language_ids());
  const marlox::CommandTable table = marlox::option_table(*app);
  const marlox::ManualInfo info{argv[2], argv[3], argv[4]};
  bool written = write_file(directory / "marlox-lint.1", marlox::manual_page(table, info)) &&
                 write_file(directory / "marlox-lint.bash", marlox::bash_completion(table)) &&
                 write_file(directory / "_marlox-lint", marlox::zsh_completion(table)) &&
                 write_file(directory / "marlox-lint.fish", marlox::fish_completion(table));
  return written ? 0 : 1;
}
