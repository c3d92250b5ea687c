#pragma once

// A sink whose every write fails, for tests of the writers that stream to a sink.

#include <system_error>

#include "marlox-base/sink.h"

namespace marlox::testing {

class FailingSink final : public TextSink {
 public:
  std::error_code write(std::string_view) override {
    ++writes;
    return std::make_error_code(std::errc::broken_pipe);
  }
  int writes = 0;
};

}  // namespace marlox::testing
