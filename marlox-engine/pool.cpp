/*
 * Sizes and starts the worker threads that the pool's map functions run on. worker_count keeps the
 * worker count between one and four times the processors. Thread::start passes a heap Start
 * record, holding the name and the body, to pthread_create, and the new thread takes that record
 * over and deletes it once the body returns. start_workers starts one thread per index and drops
 * any that fail; run_workers joins the ones that started. Thread also joins in its destructor, so
 * a vector of Threads going out of scope waits for every thread in it.
 */
#include "marlox-engine/pool.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace marlox::pool {

namespace {

// Linux refuses thread names longer than 15 bytes.
constexpr std::size_t kMaxThreadName = 15;

// Multiplying by four wraps for any n above max/4, which would turn the cap into a small number;
// returning max instead means a huge processor count leaves the worker count uncapped.
std::size_t saturating_times_four(std::size_t n) {
  constexpr std::size_t limit = std::numeric_limits<std::size_t>::max() / 4;
  return n > limit ? std::numeric_limits<std::size_t>::max() : n * 4;
}

}  // namespace

std::size_t available_processors() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when it cannot tell, so any value below 1 becomes 1 and no caller sizes a
  // pool at zero.
  return online < 1 ? 1 : static_cast<std::size_t>(online);
}

std::size_t worker_count(std::size_t requested, std::size_t file_jobs, std::size_t available) {
  const std::size_t cap = saturating_times_four(available);
  const std::size_t wanted = requested != 0 ? requested : available;
  // With 64 requested, 1000 files and 8 processors: cap is 32, wanted is 64, and min(32, min(64,
  // 1000)) gives 32. With 0 file jobs the inner min is 0, and the max raises it to 1.
  return std::max<std::size_t>(1, std::min(cap, std::min(wanted, file_jobs)));
}

struct Thread::Start {
  std::string name;
  std::function<void()> body;

  static void* run(void* raw) {
    // Takes back the record released in start, so it is deleted when run returns.
    std::unique_ptr<Start> start(static_cast<Start*>(raw));
    // A name is a debugging aid only; failing to set it changes nothing.
    pthread_setname_np(pthread_self(), start->name.c_str());
    start->body();
    return nullptr;
  }
};

std::optional<Thread> Thread::start(std::string name, std::size_t stack_bytes,
                                    std::function<void()> body) {
  // "marlox-scan-" is 12 bytes, so indices up to 999 fit; from 1000 on the name is cut, and
  // marlox-scan-1000 appears as marlox-scan-100.
  if (name.size() > kMaxThreadName) name.resize(kMaxThreadName);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return std::nullopt;
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
  pthread_t handle{};
  // The && makes pthread_create run only after the stack size is accepted; an impossible size such
  // as 1 << 62 ends here as nullopt.
  const bool created = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&handle, &attributes, &Start::run, start.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) return std::nullopt;
  // The record is released only once the thread exists; on any failure above, the unique_ptr still
  // owns it and frees it on return.
  static_cast<void>(start.release());  // now owned by the thread
  return Thread(handle);
}

std::vector<Thread> start_workers(std::size_t count, std::size_t stack_bytes,
                                  const std::function<void(std::size_t)>& body) {
  std::vector<Thread> threads;
  threads.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    auto thread =
        Thread::start("marlox-scan-" + std::to_string(n), stack_bytes, [&body, n] { body(n); });
    // A thread that fails to start is left out, so the vector can be shorter than count and its
    // indices can have gaps.
    if (thread) threads.push_back(std::move(*thread));
  }
  return threads;
}

std::size_t run_workers(std::size_t count, std::size_t stack_bytes,
                        const std::function<void(std::size_t)>& body) {
  std::vector<Thread> threads = start_workers(count, stack_bytes, body);
  for (Thread& thread : threads) thread.join();
  return threads.size();
}

// The moved-from Thread ends up not joinable, so its destructor does not join the same handle a
// second time.
Thread::Thread(Thread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

Thread::~Thread() {
  join();
}

void Thread::join() {
  if (!joinable_) return;
  // joinable_ is cleared whatever pthread_join returns, so a second join or the destructor does
  // nothing.
  pthread_join(handle_, nullptr);
  joinable_ = false;
}

}  // namespace marlox::pool
