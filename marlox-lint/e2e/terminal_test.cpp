// Runs with standard output or standard error on a pseudo-terminal, as when a person
// watches: colours in the text report, and a progress line during long scans that leaves
// nothing behind. Piped runs (every other end-to-end test) must show neither.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness.h"

namespace marlox::e2e {
namespace {

// One end of a standard stream: the slave side of a raw pseudo-terminal, or a pipe.
class StreamEnd {
 public:
  explicit StreamEnd(bool terminal) {
    if (terminal) {
      if (::openpty(&read_, &write_, nullptr, nullptr, nullptr) != 0) return;
      termios mode{};
      ::tcgetattr(write_, &mode);
      ::cfmakeraw(&mode);  // bytes pass unchanged: no "\r" before each "\n"
      ::tcsetattr(write_, TCSANOW, &mode);
    } else {
      int ends[2];
      if (::pipe(ends) != 0) return;
      read_ = ends[0];
      write_ = ends[1];
    }
    ::fcntl(read_, F_SETFD, FD_CLOEXEC);
    ::fcntl(write_, F_SETFD, FD_CLOEXEC);
  }
  StreamEnd(const StreamEnd&) = delete;
  StreamEnd& operator=(const StreamEnd&) = delete;
  ~StreamEnd() {
    if (read_ >= 0) ::close(read_);
    close_write();
  }

  bool opened() const { return read_ >= 0; }
  int read_end() const { return read_; }
  int write_end() const { return write_; }
  void close_write() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

struct Watched {
  Outcome outcome;
  std::chrono::steady_clock::duration took{};
};

// Runs the linter with standard output and standard error on terminals as asked.
Watched run_watched(const Invocation& invocation, bool stdout_terminal, bool stderr_terminal) {
  StreamEnd out(stdout_terminal);
  StreamEnd err(stderr_terminal);
  if (!out.opened() || !err.opened()) throw std::runtime_error("no pseudo-terminal available");
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) detail::exec_child(invocation, in, out.write_end(), err.write_end());
  ::close(in);
  out.close_write();
  err.close_write();

  Watched watched;
  std::vector<pollfd> fds{{out.read_end(), POLLIN, 0}, {err.read_end(), POLLIN, 0}};
  char buffer[65536];
  while (!fds.empty()) {
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      // A terminal's master side reads EIO once the program has closed its side.
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        std::string& text = fds[i].fd == out.read_end() ? watched.outcome.out : watched.outcome.err;
        text.append(buffer, static_cast<std::size_t>(got));
        ++i;
      } else if (got < 0 && errno == EINTR) {
        ++i;
      } else {
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  watched.took = std::chrono::steady_clock::now() - started;
  watched.outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return watched;
}

const std::string BIG = go_file({go_func("big", 16)});       // line 3, score 16
const std::string ACCEPTED = go_file({go_func("old", 17)});  // line 3, score 17
const std::string SMALL = go_file({go_func("small", 2)});    // line 3, score 2

struct ColorCase {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::optional<std::string>> env;
  bool stdout_terminal;
  std::string out;
};

TEST(Terminal, TheTextReportIsColouredOnlyWhereAsked) {
  const std::string plain = "  17  b.go:3  old\n  16  a.go:3  big\n   2  c.go:3  small\n";
  const std::string colored =
      "\x1b[33m  17\x1b[0m  b.go:3  \x1b[1mold\x1b[0m\n"
      "\x1b[1;31m  16\x1b[0m  a.go:3  \x1b[1mbig\x1b[0m\n"
      "   2  c.go:3  \x1b[1msmall\x1b[0m\n";
  const ColorCase cases[] = {
      {"terminal", {}, {}, true, colored},
      {"terminal with NO_COLOR", {}, {{"NO_COLOR", "1"}}, true, plain},
      {"terminal with an empty NO_COLOR", {}, {{"NO_COLOR", ""}}, true, colored},
      {"terminal with --color never", {"--color", "never"}, {}, true, plain},
      {"pipe", {}, {}, false, plain},
      {"pipe with --color always", {"--color=always"}, {{"NO_COLOR", "1"}}, false, colored},
      {"json on a terminal", {"--format", "json"}, {}, true, ""},
  };
  ScratchDir dir;
  dir.write("a.go", BIG);
  dir.write("b.go", ACCEPTED);
  dir.write("c.go", SMALL);
  dir.write(".marlox-lint-baseline.json", baseline_text({{"b.go", {{"old", 17}}}}));
  for (const ColorCase& c : cases) {
    Invocation invocation{.args = c.args, .cwd = dir.root(), .env = c.env};
    invocation.args.push_back("--all");
    const Outcome outcome = run_watched(invocation, c.stdout_terminal, false).outcome;
    if (c.name.starts_with("json")) {  // no colour, and no summary in this format
      EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos) << c.name;
      EXPECT_EQ(outcome.err, "") << c.name;
    } else {
      EXPECT_EQ(outcome.out, c.out) << c.name;
      EXPECT_EQ(outcome.err, "\n1 unit(s) over the threshold, 1 accepted by a baseline\n")
          << c.name;
    }
    EXPECT_EQ(outcome.status, 1) << c.name;
  }
}

TEST(Terminal, ColorTakesOnlyItsThreeValues) {
  ScratchDir dir;
  const Outcome outcome =
      run_watched(Invocation{.args = {"--color", "sometimes"}, .cwd = dir.root()}, false, false)
          .outcome;
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--color"), std::string::npos) << outcome.err;
}

// Removes every progress line and its erasure: "\r" followed by text up to the next "\r".
std::string without_progress(std::string err, std::size_t& lines) {
  lines = 0;
  std::size_t at = err.find('\r');
  while (at != std::string::npos) {
    const std::size_t end = err.find('\r', at + 1);
    if (end == std::string::npos) {
      err.erase(at, 1);  // the carriage return that ends the erasure
      break;
    }
    const std::string_view line = std::string_view(err).substr(at + 1, end - at - 1);
    if (line.find_first_not_of(' ') != std::string_view::npos) ++lines;
    err.erase(at, end - at);
  }
  return err;
}

TEST(Terminal, AShortScanDrawsNoProgress) {
  ScratchDir dir;
  dir.write("a.go", BIG);
  const Outcome outcome =
      run_watched(Invocation{.args = {}, .cwd = dir.root()}, false, true).outcome;
  EXPECT_EQ(outcome.out, "  16  a.go:3  big\n");
  EXPECT_EQ(outcome.err, "\n1 unit(s) over the threshold\n");
}

// Progress shows from a second into a scan; the test needs a scan that lasts that long,
// and skips when the machine is fast enough to finish sooner.
TEST(Terminal, ALongScanShowsProgressAndErasesIt) {
  ScratchDir dir;
  constexpr int kFiles = 2500;
  std::string body = "package p\n";
  for (int i = 0; i < 40; ++i) body += "\n" + go_func("f" + std::to_string(i), 8);
  for (int i = 0; i < kFiles; ++i) dir.write("p" + std::to_string(i) + ".go", body);
  const Watched watched =
      run_watched(Invocation{.args = {"-j", "1"}, .cwd = dir.root()}, false, true);
  const Outcome& outcome = watched.outcome;
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  std::size_t lines = 0;
  EXPECT_EQ(without_progress(outcome.err, lines), "") << outcome.err;
  if (watched.took < std::chrono::milliseconds(1500)) {
    GTEST_SKIP() << "the scan took less than 1.5 s, too short to show progress";
  }
  EXPECT_GT(lines, 0u) << outcome.err;
  EXPECT_NE(outcome.err.find(" of " + std::to_string(kFiles) + " files"), std::string::npos)
      << outcome.err;
  // The line is blanked out at the end: the terminal shows what it showed before.
  EXPECT_TRUE(outcome.err.ends_with("                    \r")) << outcome.err;
}

}  // namespace
}  // namespace marlox::e2e
