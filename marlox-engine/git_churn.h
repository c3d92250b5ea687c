#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace marlox {

// How often the files of a git work tree changed in the year before its newest commit.
// The window ends at the committer date of HEAD, not at the current time, so the same
// history always gives the same counts.
struct Churn {
  std::int64_t newest = 0;  // committer date of HEAD, seconds since the epoch
  std::int64_t since = 0;   // the start of the window: 365 days before `newest`
  std::map<std::filesystem::path, std::uint32_t> commits;  // absolute path: commits touching it
};

// The year's churn of the files under `root` (an absolute directory), or nothing when
// `root` is not inside a git work tree with a commit, or git is missing or fails.
std::optional<Churn> read_churn(const std::filesystem::path& root);

// The commit counts in the output of `git log -z --name-only --format=%x01%ct`, counting
// only commits at or after `since`; paths as git prints them.
std::map<std::string, std::uint32_t> count_commits(std::string_view log, std::int64_t since);

// "2026-12-13": the UTC day of a time in seconds since the epoch.
std::string utc_day(std::int64_t seconds);

}  // namespace marlox
