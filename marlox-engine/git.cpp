/*
 * Runs git as a child process in a given directory and collects its standard output, standard
 * error and exit status. `run_git` builds the command: `-C` with the directory, the fixed
 * configuration overrides, then the caller's arguments. It opens three pipes and spawns the child
 * with them as its standard streams, then closes the child's ends in this process. `exchange`
 * pumps input and output through `poll` while SIGPIPE is blocked, and `wait_for` reaps the child.
 * `Pipes` owns every end and closes what is left on each return path.
 */
#include "marlox-engine/git.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace marlox {
namespace {

namespace fs = std::filesystem;

// Each `-c` overrides the user's git configuration for this run only: unescaped paths, no
// signature lines in log, no external diff tool, no pager.
const std::vector<std::string>& fixed_options() {
  static const std::vector<std::string> options = {
      "-c", "core.quotepath=off", "-c",        "log.showSignature=false",
      "-c", "diff.external=",     "--no-pager"};
  return options;
}

// The three pipes of a child: its standard input, output and error.
struct Pipes {
  // Pairs sit at indexes 0/1 (stdin), 2/3 (stdout) and 4/5 (stderr); the child gets 0, 3 and 5,
  // and this process keeps 1, 2 and 4.
  std::array<int, 6> ends = {-1, -1, -1, -1, -1, -1};  // in, out, err: read end, write end
  ~Pipes() {
    for (int& end : ends) close_end(end);
  }
  static void close_end(int& end) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  bool open() {
    for (int i = 0; i < 3; ++i) {
      // With O_CLOEXEC the parent's ends do not leak into the child; dup2 onto 0, 1 and 2 gives
      // the child copies without the flag. If a later pipe fails, the destructor closes the
      // earlier ones.
      if (::pipe2(&ends[2 * i], O_CLOEXEC) != 0) return false;
    }
    return true;
  }
};

std::optional<pid_t> spawn(const std::vector<std::string>& arguments, Pipes& pipes) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // `posix_spawnp` takes `char* const[]`; `arguments` outlives the call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  const bool ready =
      posix_spawn_file_actions_adddup2(&actions, pipes.ends[0], STDIN_FILENO) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, pipes.ends[3], STDOUT_FILENO) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, pipes.ends[5], STDERR_FILENO) == 0;
  pid_t pid = 0;
  const bool started =
      ready && posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return std::nullopt;
  return pid;
}

// Keeps a write to a child that has ended from raising SIGPIPE in this thread: the write
// fails with EPIPE instead, and a signal left pending is taken back.
class NoBrokenPipeSignal {
 public:
  NoBrokenPipeSignal() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    blocked_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
  }
  ~NoBrokenPipeSignal() {
    if (!blocked_) return;
    const timespec none{0, 0};
    // Takes back, with a zero timeout, any SIGPIPE raised while blocked; restoring the mask first
    // would deliver it.
    while (::sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
  NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool blocked_ = false;
};

// Feeds `input` to the child and reads both of its outputs until they end, without ever
// blocking on one while the other fills.
void exchange(std::string_view input, Pipes& pipes, GitOutput& output) {
  int& in = pipes.ends[1];
  int& out = pipes.ends[2];
  int& err = pipes.ends[4];
  // With no input, stdin is closed at once, so the child reads end of file immediately.
  if (input.empty()) Pipes::close_end(in);
  // Non-blocking, so a full pipe returns EAGAIN instead of stalling while the child waits for its
  // output to be read.
  if (in >= 0) ::fcntl(in, F_SETFL, O_NONBLOCK);
  char buffer[65536];
  while (in >= 0 || out >= 0 || err >= 0) {
    pollfd fds[3] = {{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
    // `poll` ignores entries whose fd is negative, so closed ends drop out of the wait.
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (in >= 0 && fds[0].revents != 0) {
      const ssize_t wrote = ::write(in, input.data(), input.size());
      if (wrote > 0) input.remove_prefix(static_cast<std::size_t>(wrote));
      // Closing after the last byte gives the child end of file; a hard error such as EPIPE from
      // an exited child stops the writing.
      if (input.empty() || (wrote < 0 && errno != EAGAIN && errno != EINTR)) Pipes::close_end(in);
    }
    for (int index : {1, 2}) {
      int& fd = index == 1 ? out : err;
      if (fd < 0 || fds[index].revents == 0) continue;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        (index == 1 ? output.out : output.err).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of file, or a read error other than EINTR, ends that stream.
        Pipes::close_end(fd);
      }
    }
  }
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child killed by a signal and a failed `waitpid` both give -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<GitOutput> run_git(const fs::path& directory,
                                 const std::vector<std::string>& arguments,
                                 std::string_view input) {
  std::vector<std::string> command = {"git", "-C", directory.string()};
  command.insert(command.end(), fixed_options().begin(), fixed_options().end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  Pipes pipes;
  if (!pipes.open()) return std::nullopt;
  const std::optional<pid_t> pid = spawn(command, pipes);
  if (!pid) return std::nullopt;
  // The parent must drop its copies of the child's ends; while it holds the write ends, stdout and
  // stderr never reach end of file.
  Pipes::close_end(pipes.ends[0]);
  Pipes::close_end(pipes.ends[3]);
  Pipes::close_end(pipes.ends[5]);
  GitOutput output;
  {
    const NoBrokenPipeSignal quiet;
    exchange(input, pipes, output);
  }
  // Reaping comes after both outputs end, so the child is never left blocked writing to a pipe
  // nobody reads.
  output.status = wait_for(*pid);
  return output;
}

}  // namespace marlox
