#pragma once

// Helpers for tests of very deep trees, which are scored on threads with the scanner's
// stacks.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "marlox-core/stack.h"

namespace marlox::testing {

inline constexpr std::size_t kWorkerStack = kAnalysisStackBytes;

// Runs `task` on a thread with the scanner's stack size and waits for it.
inline void run_on_worker_stack(std::function<void()> task) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kWorkerStack), 0);
  pthread_t thread;
  auto start = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, &task), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// `piece` written `times` times.
inline std::string repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out.append(piece);
  return out;
}

}  // namespace marlox::testing
