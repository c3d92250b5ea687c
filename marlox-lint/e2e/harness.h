#pragma once

// Runs the built marlox-lint binary in a scratch workspace and captures everything it
// says. Used by the end-to-end tests only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "marlox-base/scratch_testing.h"
#include "marlox-engine/registry.h"

namespace marlox::e2e {

// Whether this build runs under AddressSanitizer (the linter is built alike). Such a
// process maps its shadow memory at start, far beyond any address-space limit a test sets.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

namespace fs = std::filesystem;
// GoogleTest's namespace, which marlox::testing (the scratch helper) would hide in the tests.
namespace testing = ::testing;

struct Invocation {
  std::vector<std::string> args{};
  fs::path cwd{};
  std::string stdin_bytes{};
  // Variables to set (a value) or remove (nothing), after the defaults of exec_child.
  std::map<std::string, std::optional<std::string>> env{};
  bool close_stdout_early = false;              // the reader goes away before the program writes
  std::optional<rlim_t> address_space_limit{};  // bytes of virtual memory the program may map
  std::optional<std::string> stdout_path{};     // write standard output to this file instead
  std::optional<std::string> stdin_path{};      // read standard input from this path instead
};

struct Outcome {
  std::string out{};
  std::string err{};
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

// A fresh directory, removed with everything below it when the workspace goes away.
class ScratchDir {
 public:
  ScratchDir() : root_(marlox::testing::scratch_directory("marlox-e2e")) {}
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }

  void write(const fs::path& relative, std::string_view content) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  std::optional<std::string> read(const fs::path& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path root_;
};

namespace detail {

[[noreturn]] inline void exec_child(const Invocation& invocation, int in, int out, int err) {
  if (invocation.stdin_path) {
    in = ::open(invocation.stdin_path->c_str(), O_RDONLY);
    if (in < 0) ::_exit(127);
  }
  ::dup2(in, STDIN_FILENO);
  if (invocation.stdout_path) {
    out = ::open(invocation.stdout_path->c_str(), O_WRONLY);
    if (out < 0) ::_exit(127);
  }
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  if (!invocation.cwd.empty() && ::chdir(invocation.cwd.c_str()) != 0) ::_exit(127);
  if (invocation.address_space_limit) {
    const rlimit limit{*invocation.address_space_limit, *invocation.address_space_limit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
  }
  // The user's own git excludes and GitHub settings must not leak into a scenario.
  ::unsetenv("GITHUB_WORKSPACE");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/nonexistent-marlox-e2e-home", 1);
  for (const auto& [name, value] : invocation.env) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<char*> argv;
  std::string program = MARLOX_LINT_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> args = invocation.args;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Feeds standard input and drains both output pipes together, so that neither side
// blocks on a full pipe.
inline void exchange(std::string_view input, int in, int out, int err, Outcome& outcome) {
  std::vector<pollfd> fds;
  if (in >= 0) fds.push_back({in, POLLOUT, 0});
  if (out >= 0) fds.push_back({out, POLLIN, 0});
  fds.push_back({err, POLLIN, 0});
  if (in >= 0 && input.empty()) {
    ::close(in);
    fds.erase(fds.begin());
  }
  char buffer[65536];
  while (!fds.empty()) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size();) {
      pollfd& fd = fds[i];
      bool done = false;
      if (fd.fd == in && fd.revents != 0) {
        const ssize_t wrote = (fd.revents & POLLOUT) ? ::write(in, input.data(), input.size()) : -1;
        if (wrote > 0) input.remove_prefix(static_cast<std::size_t>(wrote));
        done = wrote <= 0 || input.empty();
      } else if (fd.revents != 0) {
        const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
        if (got > 0) (fd.fd == out ? outcome.out : outcome.err).append(buffer, got);
        done = got <= 0;
      }
      if (done) {
        ::close(fd.fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
}

}  // namespace detail

inline Outcome run_linter(const Invocation& invocation) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (invocation.close_stdout_early) {  // before the child exists, so no write can win
    ::close(out[0]);
    out[0] = -1;
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) detail::exec_child(invocation, in[0], out[1], err[1]);

  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  Outcome outcome;
  // Writing to a child that has already exited must not kill the test.
  const auto old_handler = ::signal(SIGPIPE, SIG_IGN);
  detail::exchange(invocation.stdin_bytes, in[1], out[0], err[0], outcome);
  ::signal(SIGPIPE, old_handler);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The source tree, for the tools the tests check reports with.
inline fs::path source_dir() {
  const char* source = std::getenv("MARLOX_SOURCE_DIR");
  return source ? fs::path(source) : fs::current_path();
}

inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Replaces every "{root}" in `text` with the workspace root.
inline std::string with_root(std::string text, const fs::path& root) {
  const std::string marker = "{root}";
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
    text.replace(at, marker.size(), root.string());
    at += root.string().size();
  }
  return text;
}

// A Go function of `score` flat if statements, one per line, so it scores exactly
// `score` and spans score + 2 lines.
inline std::string go_func(std::string_view name, int score) {
  std::string text = "func " + std::string(name) + "(x int) {\n";
  for (int i = 0; i < score; ++i) text += "\tif x > " + std::to_string(i) + " {}\n";
  return text + "}\n";
}

// "package p", then each function after a blank line: the first one starts on line 3.
inline std::string go_file(std::initializer_list<std::string> functions) {
  std::string text = "package p\n";
  for (const std::string& function : functions) text += "\n" + function;
  return text;
}

using UnitScores = std::vector<std::pair<std::string, int>>;
using BaselineEntries = std::vector<std::pair<std::string, UnitScores>>;

// A baseline file in the program's own layout; entries must be given in key order.
inline std::string baseline_text(const BaselineEntries& entries) {
  if (entries.empty()) return "{\n  \"version\": 1,\n  \"entries\": {}\n}\n";
  std::string text = "{\n  \"version\": 1,\n  \"entries\": {";
  for (std::size_t f = 0; f < entries.size(); ++f) {
    text += (f ? ",\n    \"" : "\n    \"") + entries[f].first + "\": {";
    const UnitScores& units = entries[f].second;
    for (std::size_t u = 0; u < units.size(); ++u) {
      text += (u ? ",\n      \"" : "\n      \"") + units[u].first +
              "\": " + std::to_string(units[u].second);
    }
    text += "\n    }";
  }
  return text + "\n  }\n}\n";
}

// One run of the program in a fresh workspace and everything it must say. Every text
// may hold "{root}" for the workspace root.
struct Scenario {
  std::string name{};
  std::vector<std::pair<std::string, std::string>> files{};  // relative path, content
  std::vector<std::string> args{};
  std::string out{};
  std::string err{};
  int status = 0;
  std::string cwd{};  // below the workspace root
  std::string stdin_bytes{};
  std::map<std::string, std::optional<std::string>> env{};
  // Files to compare after the run: content, or nothing for a file that must not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> after{};
  bool close_stdout_early = false;
  bool err_is_pattern = false;  // `err` is a regular expression, for texts of the system
};

inline void PrintTo(const Scenario& scenario, std::ostream* os) {
  *os << scenario.name;
}

inline std::string scenario_name(const testing::TestParamInfo<Scenario>& info) {
  return info.param.name;
}

// Runs the scenario, checks every stream, the status and the files left behind, and
// returns what the program said for further checks.
// The run of `scenario` in the workspace at `root`, which holds its files.
inline Invocation scenario_invocation(const Scenario& scenario, const fs::path& root) {
  Invocation invocation;
  for (const std::string& arg : scenario.args) invocation.args.push_back(with_root(arg, root));
  invocation.cwd = root / scenario.cwd;
  invocation.stdin_bytes = scenario.stdin_bytes;
  for (const auto& [name, value] : scenario.env) {
    invocation.env[name] = value ? std::optional(with_root(*value, root)) : std::nullopt;
  }
  invocation.close_stdout_early = scenario.close_stdout_early;
  return invocation;
}

// Runs `scenario` in a workspace of its own, checking nothing.
inline Outcome run_scenario(const Scenario& scenario) {
  ScratchDir workspace;
  for (const auto& [path, content] : scenario.files) workspace.write(path, content);
  return run_linter(scenario_invocation(scenario, workspace.root()));
}

inline Outcome check_scenario(const Scenario& scenario) {
  ScratchDir workspace;
  const fs::path& root = workspace.root();
  for (const auto& [path, content] : scenario.files) workspace.write(path, content);
  const Outcome outcome = run_linter(scenario_invocation(scenario, root));

  EXPECT_EQ(outcome.out, with_root(scenario.out, root));
  if (scenario.err_is_pattern) {
    EXPECT_TRUE(std::regex_match(outcome.err, std::regex(with_root(scenario.err, root))))
        << outcome.err;
  } else {
    EXPECT_EQ(outcome.err, with_root(scenario.err, root));
  }
  EXPECT_EQ(outcome.status, scenario.status);
  for (const auto& [path, content] : scenario.after) {
    const std::optional<std::string> expected =
        content ? std::optional(with_root(*content, root)) : std::nullopt;
    EXPECT_EQ(workspace.read(path), expected) << path;
  }
  return outcome;
}

}  // namespace marlox::e2e
