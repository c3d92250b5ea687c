#include "marlox-lint/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace marlox {
namespace {

TEST(Terminal, WhenTheReportIsColoured) {
  struct Case {
    ColorMode mode;
    bool terminal;
    const char* no_color;
    bool colored;
  };
  const Case cases[] = {
      {ColorMode::automatic, true, nullptr, true},
      {ColorMode::automatic, true, "", true},  // an empty NO_COLOR is no request
      {ColorMode::automatic, true, "1", false},
      {ColorMode::automatic, false, nullptr, false},
      {ColorMode::always, false, "1", true},  // the command line wins over the environment
      {ColorMode::never, true, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(use_color(c.mode, c.terminal, c.no_color), c.colored)
        << static_cast<int>(c.mode) << " " << c.terminal << " " << (c.no_color ? c.no_color : "-");
  }
}

TEST(Terminal, PipesAreNoTerminals) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(is_terminal(ends[1]));
  ::close(ends[0]);
  ::close(ends[1]);
}

// A pseudo-terminal in raw mode, so that what is read from its master side is exactly what
// was written to the other.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios mode{};
    ::tcgetattr(slave_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave_, TCSANOW, &mode);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  bool opened() const { return master_ >= 0; }
  int slave() const { return slave_; }

  // Reads until what was written ends with `text`, or a minute has passed.
  void read_until(const std::string& text) {
    for (int waited = 0; !read_.ends_with(text) && waited < 600; ++waited) {
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, 100) > 0) read_some();
    }
  }

  // Everything written: the slave side is closed, so the master reads to the end.
  std::string drain() {
    ::close(slave_);
    slave_ = -1;
    while (read_some()) {
    }
    return read_;
  }

 private:
  bool read_some() {
    char buffer[256];
    for (;;) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0) {
        read_.append(buffer, static_cast<std::size_t>(got));
        return true;
      }
      if (got < 0 && errno == EINTR) continue;
      return false;  // EIO once the other side is closed and everything was read
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string read_;
};

TEST(ProgressLine, DrawsTheCountAndErasesItself) {
  PseudoTerminal terminal;
  if (!terminal.opened()) GTEST_SKIP() << "no pseudo-terminal available";
  ASSERT_TRUE(is_terminal(terminal.slave()));
  ScanProgress progress;
  {
    ProgressLine line(progress, terminal.slave(), std::chrono::milliseconds(0));
    progress.files = 12;
    progress.scored = 9;
    terminal.read_until("scored 9 of 12 files");
    progress.scored = 12;
    terminal.read_until("scored 12 of 12 files");
  }
  const std::string blank(std::string("scored 12 of 12 files").size(), ' ');
  EXPECT_EQ(terminal.drain(), "\rscored 9 of 12 files\rscored 12 of 12 files\r" + blank + "\r");
}

TEST(ProgressLine, ShowsNothingBeforeItsDelay) {
  PseudoTerminal terminal;
  if (!terminal.opened()) GTEST_SKIP() << "no pseudo-terminal available";
  ScanProgress progress;
  progress.files = 3;
  {
    ProgressLine line(progress, terminal.slave(), std::chrono::hours(1));
    progress.scored = 3;
  }
  EXPECT_EQ(terminal.drain(), "");
}

}  // namespace
}  // namespace marlox
