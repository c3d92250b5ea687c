/*
 * Checks that write_stdout and write_stderr write whole texts, and that write failures come back
 * as error codes with the system's text.
 */
#include "marlox-lint/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "marlox-lint/capture_for_test.h"

namespace marlox {
namespace {

// Points standard output at `fd` for the life of the object.
class StdoutTo {
 public:
  // dup keeps the old standard output so the destructor can restore it after dup2 redirects it.
  explicit StdoutTo(int fd) : saved_(::dup(STDOUT_FILENO)) { ::dup2(fd, STDOUT_FILENO); }
  ~StdoutTo() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(Output, WritesEverything) {
  // One MiB checks that a large write comes out whole.
  std::string big(1 << 20, 'x');
  EXPECT_EQ(testing::capture_stdout([&] { EXPECT_FALSE(write_stdout(big)); }), big);
  EXPECT_EQ(testing::capture_stderr([] { write_stderr("warning\n"); }), "warning\n");
}

TEST(Output, FailuresComeBackAsErrorCodes) {
  ::signal(SIGPIPE, SIG_IGN);  // as the program does
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ::close(pipe_fds[0]);
  {
    StdoutTo pipe_out(pipe_fds[1]);
    EXPECT_EQ(write_stdout("lost\n"), std::errc::broken_pipe);
  }
  ::close(pipe_fds[1]);

  // Every write to /dev/full fails with ENOSPC, error 28; where it cannot be opened, the check is
  // skipped.
  int full = ::open("/dev/full", O_WRONLY);
  if (full >= 0) {
    StdoutTo full_out(full);
    std::error_code error = write_stdout("x");
    EXPECT_EQ(error, std::errc::no_space_on_device);
    EXPECT_EQ(os_error_text(error), "No space left on device (os error 28)");
    ::close(full);
  }
}

}  // namespace
}  // namespace marlox
