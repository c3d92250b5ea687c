/*
 * Tests the pool. It checks worker_count's clamping, and checks that map and map_fed run each job
 * once on named worker threads with large stacks and return results in job order. It covers the
 * fallback to the calling thread when no thread can start, failures that are rethrown only after
 * every worker has stopped, and place's table checks. The helpers read the current thread's name
 * and stack size through pthreads, so each result records where its job ran.
 */
#include "marlox-engine/pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace marlox::pool {
namespace {

TEST(WorkerCount, FollowsRequestFilesAndProcessorCap) {
  struct Case {
    std::size_t requested, files, available, expected;
  };
  // {5, 1000, 1, 4}: one processor caps a request of 5 at 4. In the last row the cap would be max
  // * 4, which wraps; saturation gives max, so every min gives max.
  const Case cases[] = {
      {64, 1000, 8, 32},  // capped at four times the processors
      {64, 3, 8, 3},      // never more than the file jobs
      {64, 0, 8, 1},      // only error jobs: one worker
      {0, 1000, 8, 8},    // none requested: one per processor
      {0, 2, 8, 2},
      {1, 1000, 8, 1},
      {5, 1000, 1, 4},
      {static_cast<std::size_t>(-1), static_cast<std::size_t>(-1), static_cast<std::size_t>(-1),
       static_cast<std::size_t>(-1)},  // the cap saturates instead of wrapping
  };
  for (const auto& c : cases) {
    EXPECT_EQ(worker_count(c.requested, c.files, c.available), c.expected)
        << c.requested << " requested, " << c.files << " files, " << c.available << " cpus";
  }
  // The fallback in available_processors makes this hold even when sysconf fails.
  EXPECT_GE(available_processors(), 1u);
}

std::string thread_name() {
  // 32 bytes hold the 15-byte name and its terminator; zero-filling makes a failed call give an
  // empty string.
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

std::size_t stack_size() {
  pthread_attr_t attributes;
  // Reads the attributes of the running thread, so the size is the one that thread actually got.
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

// Records which thread scored a job, that thread's stack, the state it was handed, and a value
// derived from the job, so order and placement can be checked.
struct Seen {
  std::string name;
  std::size_t stack = 0;
  int state_id = 0;
  int value = 0;
};

TEST(PoolMap, RunsEveryJobOnceOnNamedWorkersAndKeepsJobOrder) {
  std::vector<int> jobs(500);
  std::iota(jobs.begin(), jobs.end(), 0);
  std::atomic<int> states{0};
  // Each make_state call takes the next counter value, so the state ids show how many states were
  // made.
  const auto results = map(
      jobs, 3, [&] { return states.fetch_add(1); },
      [](int& state, const int& job) {
        return Seen{thread_name(), stack_size(), state, job * 2};
      });

  ASSERT_EQ(results.size(), jobs.size());
  // Each started worker makes exactly one state, so three workers make at most three; fewer if a
  // thread could not start.
  EXPECT_LE(states.load(), 3);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Index i holding i * 2 shows that results come back in job order, whichever worker scored
    // them.
    EXPECT_EQ(results[i].value, static_cast<int>(i) * 2);
    EXPECT_TRUE(results[i].name == "marlox-scan-0" || results[i].name == "marlox-scan-1" ||
                results[i].name == "marlox-scan-2")
        << results[i].name;
    EXPECT_GE(results[i].stack, kWorkerStackBytes);
  }
}

TEST(PoolMap, CallingThreadWorksWhenNoWorkerStarts) {
  // No system can give a 2^62-byte stack, so every start fails; the next line checks that premise
  // before relying on it.
  constexpr std::size_t kImpossibleStack = std::size_t{1} << 62;
  EXPECT_FALSE(Thread::start("never", kImpossibleStack, [] {}));

  const std::vector<int> jobs = {1, 2, 3};
  const std::string caller = thread_name();
  const auto results = map(
      jobs, 2, [] { return 0; },
      [](int&, const int& job) {
        return Seen{thread_name(), 0, 0, job};
      },
      kImpossibleStack);
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Every result carries the test thread's own name, which shows that map's fallback drain ran
    // on the caller.
    EXPECT_EQ(results[i].name, caller);
    EXPECT_EQ(results[i].value, jobs[i]);
  }
}

TEST(PoolMap, NoJobsStartsNothing) {
  std::atomic<int> states{0};
  const std::vector<int> jobs;
  const auto results = map(
      jobs, 4, [&] { return states.fetch_add(1); }, [](int&, const int& job) { return job; });
  EXPECT_TRUE(results.empty());
  // map returns before it starts a thread or makes a state when the job list is empty.
  EXPECT_EQ(states.load(), 0);
}

// Counts live worker states: a state dies when its worker stops.
struct Live {
  // The move constructor nulls the source, so only the last holder decrements, and live reaches
  // zero just when every state is gone.
  std::atomic<int>* live;
  explicit Live(std::atomic<int>* counter) : live(counter) { ++*live; }
  Live(Live&& other) noexcept : live(std::exchange(other.live, nullptr)) {}
  ~Live() {
    if (live) --*live;
  }
};

TEST(PoolMap, RethrowsFirstWorkerFailureAfterAllWorkersStopped) {
  std::vector<int> jobs(200);
  std::atomic<int> live{0};
  try {
    // Every worker fails on its first job, so each takes exactly one and stops.
    map(
        jobs, 4, [&] { return Live(&live); },
        [](Live&, const int&) -> int { throw std::runtime_error(thread_name()); });
    FAIL() << "expected the worker failure";
  } catch (const std::runtime_error& failure) {
    // Each worker's error message is its thread name; map rethrows in worker order, so worker 0's
    // failure comes first.
    EXPECT_STREQ(failure.what(), "marlox-scan-0");
    // Zero live states means every worker's state was destroyed, so every worker had ended before
    // the rethrow.
    EXPECT_EQ(live.load(), 0);
  }

  // One failing job: its worker stops, the others finish the list before the rethrow.
  std::iota(jobs.begin(), jobs.end(), 0);
  std::atomic<int> done{0};
  try {
    map(
        jobs, 4, [&] { return Live(&live); },
        [&](Live&, const int& job) -> int {
          if (job == 100) throw std::invalid_argument("boom");
          return ++done;
        });
    FAIL() << "expected the worker failure";
  } catch (const std::invalid_argument& failure) {
    EXPECT_STREQ(failure.what(), "boom");
    EXPECT_EQ(live.load(), 0);
    // Job 100's worker stops, but the other three keep taking from the shared counter, so the
    // remaining 199 jobs are all scored.
    EXPECT_EQ(done.load(), 199);
  }
}

// The first job is scored before the walk that feeds it goes on: workers do not wait for
// the whole list. (The wait is bounded so that a pool that did wait fails instead of
// hanging.)
TEST(PoolMapFed, ScoresJobsWhileTheyAreStillBeingFoundAndKeepsTheirOrder) {
  // Set by whichever worker scores job 0 and awaited inside fill, so the check passes only if
  // workers take jobs while fill is still running.
  std::promise<void> first_scored;
  bool scored_during_the_walk = false;
  const auto results = map_fed<int>(
      2, [] { return 0; },
      [&](int&, const int& job) {
        if (job == 0) first_scored.set_value();
        return Seen{thread_name(), stack_size(), 0, job * 2};
      },
      [&](JobFeed<int>& feed) {
        feed.push(0);
        scored_during_the_walk = first_scored.get_future().wait_for(std::chrono::seconds(30)) ==
                                 std::future_status::ready;
        for (int job = 1; job < 300; ++job) feed.push(job);
      });
  EXPECT_TRUE(scored_during_the_walk);
  ASSERT_EQ(results.size(), 300u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].value, static_cast<int>(i) * 2);
    EXPECT_TRUE(results[i].name.starts_with("marlox-scan-")) << results[i].name;
    EXPECT_GE(results[i].stack, kWorkerStackBytes);
  }
}

TEST(PoolMapFed, CallingThreadWorksAfterTheWalkWhenNoWorkerStarts) {
  constexpr std::size_t kImpossibleStack = std::size_t{1} << 62;
  const std::string caller = thread_name();
  const auto results = map_fed<int>(
      2, [] { return 0; },
      [](int&, const int& job) {
        return Seen{thread_name(), 0, 0, job};
      },
      [](JobFeed<int>& feed) {
        // No thread starts, so these jobs wait in the feed until fill returns; the caller then
        // drains them in push order, giving 4, 5 and 6 at indices 0 to 2.
        for (int job : {4, 5, 6}) feed.push(job);
      },
      kImpossibleStack);
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].name, caller);
    EXPECT_EQ(results[i].value, static_cast<int>(i) + 4);
  }
  // A fill that pushes nothing closes an empty feed; take returns nothing, and place is given zero
  // jobs.
  EXPECT_TRUE(
      map_fed<int>(
          3, [] { return 0; }, [](int&, const int& job) { return job; }, [](JobFeed<int>&) {})
          .empty());
}

TEST(PoolMapFed, AFailedWalkStopsTheWorkersAndIsRethrown) {
  std::atomic<int> live{0};
  try {
    (void)map_fed<int>(
        3, [&] { return Live(&live); }, [](Live&, const int& job) { return job; },
        [](JobFeed<int>& feed) {
          for (int job = 0; job < 50; ++job) feed.push(job);
          // map_fed closes the feed and clears its thread vector, which joins the workers, before
          // rethrowing; live at zero confirms they stopped.
          throw std::runtime_error("the walk failed");
        });
    FAIL() << "expected the walk's failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "the walk failed");
    EXPECT_EQ(live.load(), 0);
  }
}

TEST(PoolPlace, RejectsMissingOrRepeatedResults) {
  using Shares = std::vector<detail::Share<int>>;
  // Results arrive in two shares out of order, and place still puts index 0 first, giving {10,
  // 11}.
  EXPECT_EQ(detail::place<int>(Shares{{{1, 11}}, {{0, 10}}}, 2), (std::vector<int>{10, 11}));
  // Three bad tables for two jobs: index 1 missing, index 1 given twice, and index 2 out of range.
  for (auto shares : {Shares{{{0, 1}}}, Shares{{{0, 1}, {1, 2}}, {{1, 3}}}, Shares{{{2, 1}}}}) {
    try {
      detail::place<int>(std::move(shares), 2);
      ADD_FAILURE() << "expected the internal error";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), kEveryJobOnce);
    }
  }
}

}  // namespace
}  // namespace marlox::pool
