#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "marlox-core/stack.h"

namespace marlox::pool {

// Workers recurse over syntax trees as deep as the input nests, so they get large stacks.
inline constexpr std::size_t kWorkerStackBytes = kAnalysisStackBytes;

// Processors the operating system reports online; 1 when it cannot tell.
std::size_t available_processors();

// How many workers to run: the requested count (`available` when 0), but never more than
// the file jobs, never more than four times the processors, and at least one.
std::size_t worker_count(std::size_t requested, std::size_t file_jobs, std::size_t available);

// A started thread; joined explicitly by its owner.
class Thread {
 public:
  // Runs `body` on a new thread named `name` (cut to the system's limit) with a stack of
  // `stack_bytes`. Nothing when the system refuses to start it. `body` must not throw.
  static std::optional<Thread> start(std::string name, std::size_t stack_bytes,
                                     std::function<void()> body);

  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) = delete;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();  // joins when still joinable

  void join();

  struct Start;

 private:
  explicit Thread(pthread_t handle) : handle_(handle), joinable_(true) {}

  pthread_t handle_{};
  bool joinable_ = false;
};

// Starts `body(n)` for n = 0 .. count-1, each on its own thread named "marlox-scan-<n>" with
// a stack of `stack_bytes`, skipping threads that cannot start; the caller joins those
// returned. `body` must not throw, and must outlive the threads.
std::vector<Thread> start_workers(std::size_t count, std::size_t stack_bytes,
                                  const std::function<void(std::size_t)>& body);

// Runs `body(n)` on workers as `start_workers` starts them and joins them all in worker
// order. Returns how many started.
std::size_t run_workers(std::size_t count, std::size_t stack_bytes,
                        const std::function<void(std::size_t)>& body);

// Jobs that one thread hands out while it is still finding them. Workers take them in the
// order given, each once, and wait while none is left but more may come.
template <class Job>
class JobFeed {
 public:
  void push(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }

  // No job comes after this: workers waiting for one stop waiting.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  // The next job and its index, once there is one; nothing when the feed is closed and
  // every job taken. A job stays in place, unchanged, as long as the feed.
  std::optional<std::pair<std::size_t, const Job*>> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return next_ < jobs_.size() || closed_; });
    if (next_ == jobs_.size()) return std::nullopt;
    const std::size_t index = next_++;
    return std::pair<std::size_t, const Job*>(index, &jobs_[index]);
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable ready_;
  std::deque<Job> jobs_;  // growing at the end keeps every job where it is
  std::size_t next_ = 0;
  bool closed_ = false;
};

// Raised when the result table does not hold exactly one result per job.
inline constexpr const char* kEveryJobOnce = "every job is scored exactly once";

namespace detail {

template <class Result>
using Share = std::vector<std::pair<std::size_t, Result>>;

// Takes jobs one at a time from the shared counter until the list is exhausted.
template <class Job, class Result, class MakeState, class Work>
Share<Result> drain(const std::vector<Job>& jobs, std::atomic<std::size_t>& next,
                    const MakeState& make_state, const Work& work) {
  Share<Result> share;
  auto state = make_state();
  for (;;) {
    const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
    if (index >= jobs.size()) break;
    share.emplace_back(index, work(state, jobs[index]));
  }
  return share;
}

// Takes jobs from the feed until it is closed and empty.
template <class Job, class Result, class MakeState, class Work>
Share<Result> drain_feed(JobFeed<Job>& feed, const MakeState& make_state, const Work& work) {
  Share<Result> share;
  auto state = make_state();
  while (auto next = feed.take()) share.emplace_back(next->first, work(state, *next->second));
  return share;
}

// Places each worker's results by job index and reads them back in job order.
template <class Result>
std::vector<Result> place(std::vector<Share<Result>>&& shares, std::size_t job_count) {
  std::vector<std::optional<Result>> table(job_count);
  for (auto& share : shares) {
    for (auto& [index, result] : share) {
      if (index >= job_count || table[index]) throw std::logic_error(kEveryJobOnce);
      table[index].emplace(std::move(result));
    }
  }
  std::vector<Result> results;
  results.reserve(job_count);
  for (auto& slot : table) {
    if (!slot) throw std::logic_error(kEveryJobOnce);
    results.push_back(std::move(*slot));
  }
  return results;
}

}  // namespace detail

// Runs `work(state, job)` once per job on `workers` threads named "marlox-scan-<n>", each
// with its own `state` made by `make_state()` on that thread, and returns the results in
// job order. Workers that cannot start are skipped; when none starts, the calling thread
// does all the work. The first failure in worker order is rethrown after all are joined.
template <class Job, class MakeState, class Work>
auto map(const std::vector<Job>& jobs, std::size_t workers, const MakeState& make_state,
         const Work& work, std::size_t stack_bytes = kWorkerStackBytes)
    -> std::vector<
        std::invoke_result_t<const Work&, std::invoke_result_t<const MakeState&>&, const Job&>> {
  using State = std::invoke_result_t<const MakeState&>;
  using Result = std::invoke_result_t<const Work&, State&, const Job&>;
  if (jobs.empty()) return {};

  std::atomic<std::size_t> next{0};
  const std::size_t count = workers == 0 ? 1 : workers;
  std::vector<detail::Share<Result>> shares(count);
  std::vector<std::exception_ptr> failures(count);
  const std::size_t started = run_workers(count, stack_bytes, [&](std::size_t n) {
    try {
      shares[n] = detail::drain<Job, Result>(jobs, next, make_state, work);
    } catch (...) {
      failures[n] = std::current_exception();
    }
  });
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  if (started == 0) shares.assign(1, detail::drain<Job, Result>(jobs, next, make_state, work));
  return detail::place<Result>(std::move(shares), jobs.size());
}

// Like `map`, for jobs that `fill(feed)` pushes into a `JobFeed<Job>` on the calling thread
// while the workers already score the first ones. A failure of `fill` is rethrown once the
// workers have stopped.
template <class Job, class MakeState, class Work, class Fill>
auto map_fed(std::size_t workers, const MakeState& make_state, const Work& work, const Fill& fill,
             std::size_t stack_bytes = kWorkerStackBytes)
    -> std::vector<
        std::invoke_result_t<const Work&, std::invoke_result_t<const MakeState&>&, const Job&>> {
  using State = std::invoke_result_t<const MakeState&>;
  using Result = std::invoke_result_t<const Work&, State&, const Job&>;

  JobFeed<Job> feed;
  const std::size_t count = workers == 0 ? 1 : workers;
  std::vector<detail::Share<Result>> shares(count);
  std::vector<std::exception_ptr> failures(count);
  const std::function<void(std::size_t)> body = [&](std::size_t n) {
    try {
      shares[n] = detail::drain_feed<Job, Result>(feed, make_state, work);
    } catch (...) {
      failures[n] = std::current_exception();
    }
  };
  std::vector<Thread> threads = start_workers(count, stack_bytes, body);
  try {
    fill(feed);
  } catch (...) {
    feed.close();
    threads.clear();  // joins them
    throw;
  }
  feed.close();
  for (Thread& thread : threads) thread.join();
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  if (threads.empty()) shares.assign(1, detail::drain_feed<Job, Result>(feed, make_state, work));
  return detail::place<Result>(std::move(shares), feed.size());
}

}  // namespace marlox::pool
