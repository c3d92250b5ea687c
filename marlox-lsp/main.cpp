#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string_view>

#include "marlox-lsp/loop.h"

// marlox-lint-lsp: the linter as a language server on standard input and output.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::cout << "marlox-lint-lsp " << MARLOX_VERSION << "\n";
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << "marlox-lint-lsp: the marlox-lint language server\n"
                   "Speaks the Language Server Protocol on standard input and output; "
                   "settings come from the client (see docs/editor-server.md).\n";
      return 0;
    }
    // Editors commonly pass --stdio; it is what the server does anyway.
    if (arg == "--stdio") continue;
    std::cerr << "marlox-lint-lsp: unknown argument `" << arg << "`\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  return marlox::lsp::serve(STDIN_FILENO, STDOUT_FILENO);
}
