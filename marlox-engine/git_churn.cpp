#include "marlox-engine/git_churn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include "marlox-base/files.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kYear = std::int64_t{365} * 24 * 60 * 60;
constexpr std::uint64_t kLogLimit = 256 * kMiB;

// Options that keep the output of git the same whatever the user's configuration says:
// raw path bytes, no signature checks (which would run gpg), no external diff programs.
const std::vector<std::string>& fixed_options() {
  static const std::vector<std::string> options = {"-c", "core.quotepath=off", "-c",
                                                   "log.showSignature=false", "--no-pager"};
  return options;
}

// Closes the descriptors of a pipe that is no longer needed.
struct Pipe {
  int ends[2] = {-1, -1};
  ~Pipe() {
    for (int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  void close_end(int index) {
    ::close(ends[index]);
    ends[index] = -1;
  }
};

// Wires the child's standard output to the pipe and its other streams to /dev/null.
bool prepare_streams(posix_spawn_file_actions_t& actions, const Pipe& pipe) {
  return posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
         posix_spawn_file_actions_adddup2(&actions, pipe.ends[1], STDOUT_FILENO) == 0 &&
         posix_spawn_file_actions_addclose(&actions, pipe.ends[0]) == 0 &&
         posix_spawn_file_actions_addclose(&actions, pipe.ends[1]) == 0;
}

std::optional<pid_t> spawn(const std::vector<std::string>& arguments, const Pipe& pipe) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  pid_t pid = 0;
  const bool ready = prepare_streams(actions, pipe);
  const bool started =
      ready && posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return std::nullopt;
  return pid;
}

bool exited_cleanly(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The standard output of git run in `directory` with `arguments`, started directly with
// an argument vector (no shell); nothing when git cannot start or fails.
std::optional<std::string> run_git(const fs::path& directory,
                                   const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"git", "-C", directory.string()};
  command.insert(command.end(), fixed_options().begin(), fixed_options().end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  Pipe pipe;
  if (::pipe2(pipe.ends, O_CLOEXEC) != 0) return std::nullopt;
  std::optional<pid_t> pid = spawn(command, pipe);
  if (!pid) return std::nullopt;
  pipe.close_end(1);
  auto output = read_fd(pipe.ends[0], kLogLimit, "git output");
  pipe.close_end(0);
  const bool clean = exited_cleanly(*pid);
  if (!clean || !output) return std::nullopt;
  return std::move(output).value();
}

std::optional<std::int64_t> parse_seconds(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "2025-12-13 22:30:20 +0000": a date that every git reads the same way.
std::string git_date(std::int64_t seconds) {
  auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (::gmtime_r(&time, &parts) == nullptr) return "1970-01-01 00:00:00 +0000";
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return text;
}

}  // namespace

std::map<std::string, std::uint32_t> count_commits(std::string_view log, std::int64_t since) {
  std::map<std::string, std::uint32_t> counts;
  bool counting = false;
  while (!log.empty()) {
    const std::size_t end = log.find('\0');
    std::string_view token = log.substr(0, end);
    log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    if (token.starts_with('\n')) token.remove_prefix(1);  // after a commit's header
    if (token.starts_with('\x01')) {
      const std::optional<std::int64_t> time = parse_seconds(token.substr(1));
      counting = time && *time >= since;
    } else if (counting && !token.empty()) {
      ++counts[std::string(token)];
    }
  }
  return counts;
}

std::string utc_day(std::int64_t seconds) {
  return git_date(seconds).substr(0, 10);
}

std::optional<Churn> read_churn(const fs::path& root) {
  const std::optional<std::string> head = run_git(root, {"log", "-1", "--format=%ct", "HEAD"});
  if (!head) return std::nullopt;
  const std::optional<std::int64_t> newest = parse_seconds(*head);
  if (!newest) return std::nullopt;
  Churn churn;
  churn.newest = *newest;
  churn.since = *newest - kYear;
  // Paths relative to `root` (--relative), only below it ("--" "."), one name per
  // changed file of each commit; merges and renames are left out so that neither the
  // user's diff settings nor the shape of merges changes the counts.
  const std::optional<std::string> log =
      run_git(root, {"log", "-z", "--name-only", "--relative", "--no-merges", "--no-renames",
                     "--no-ext-diff", "--format=%x01%ct", "--since=" + git_date(churn.since),
                     "HEAD", "--", "."});
  if (!log) return std::nullopt;
  for (auto& [name, count] : count_commits(*log, churn.since)) {
    churn.commits[root / fs::path(name)] = count;
  }
  return churn;
}

}  // namespace marlox
