#include "marlox-engine/git_churn.h"

#include <charconv>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-engine/git.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kYear = std::int64_t{365} * 24 * 60 * 60;

// The standard output of git run in `directory`; nothing when git cannot start or fails.
std::optional<std::string> git_output(const fs::path& directory,
                                      const std::vector<std::string>& arguments) {
  std::optional<GitOutput> output = run_git(directory, arguments);
  if (!output || output->status != 0) return std::nullopt;
  return std::move(output->out);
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
  const std::optional<std::string> head = git_output(root, {"log", "-1", "--format=%ct", "HEAD"});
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
      git_output(root, {"log", "-z", "--name-only", "--relative", "--no-merges", "--no-renames",
                        "--no-ext-diff", "--format=%x01%ct", "--since=" + git_date(churn.since),
                        "HEAD", "--", "."});
  if (!log) return std::nullopt;
  for (auto& [name, count] : count_commits(*log, churn.since)) {
    churn.commits[root / fs::path(name)] = count;
  }
  return churn;
}

}  // namespace marlox
