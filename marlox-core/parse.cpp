#include "marlox-core/parse.h"

#include <time.h>

#include <cstdint>
#include <limits>

namespace marlox {
namespace {

constexpr std::chrono::milliseconds kBudgetFloor{5000};
constexpr std::chrono::milliseconds kBudgetPerMiB{1000};

// The processor time of the calling thread: the budget measures the parser's own work, so
// that a busy machine does not stop parses that a quiet one would finish.
std::chrono::nanoseconds thread_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct Reader {
  std::string_view source;

  static const char* read(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* length) {
    const std::string_view source = static_cast<Reader*>(payload)->source;
    if (byte >= source.size()) {
      *length = 0;
      return "";
    }
    *length = static_cast<std::uint32_t>(source.size() - byte);
    return source.data() + byte;
  }
};

struct Deadline {
  // The parser calls back every hundred steps; the clock is read on every 256th call, as
  // reading a thread's processor time is a system call. Budgets are whole seconds.
  static constexpr unsigned kCallsPerLook = 256;

  std::chrono::nanoseconds at;
  unsigned calls = 0;
  bool passed = false;

  // True stops the parser.
  static bool progress(TSParseState* state) {
    auto* deadline = static_cast<Deadline*>(state->payload);
    if (++deadline->calls % kCallsPerLook == 0 && thread_time() >= deadline->at) {
      deadline->passed = true;
    }
    return deadline->passed;
  }
};

}  // namespace

std::chrono::milliseconds parse_budget(std::size_t bytes) {
  const std::size_t mebibytes = bytes >> 20;
  return kBudgetFloor + kBudgetPerMiB * static_cast<std::int64_t>(mebibytes);
}

std::string over_budget_warning(std::size_t bytes) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(parse_budget(bytes));
  return "parsing took more than " + std::to_string(seconds.count()) +
         " s of processor time; the file is not scored";
}

Parsed parse_within(TSParser* parser, std::string_view source, std::chrono::milliseconds budget) {
  return reparse_within(parser, nullptr, source, budget);
}

Parsed reparse_within(TSParser* parser, const TSTree* old, std::string_view source,
                      std::chrono::milliseconds budget) {
  Parsed parsed;
  if (source.size() > std::numeric_limits<std::uint32_t>::max()) return parsed;
  Reader reader{source};
  const TSInput input{&reader, &Reader::read, TSInputEncodingUTF8, nullptr};
  Deadline deadline{thread_time() + budget};
  const TSParseOptions options{&deadline, &Deadline::progress};
  parsed.tree.reset(ts_parser_parse_with_options(parser, old, input, options));
  if (deadline.passed && !parsed.tree) {
    // A stopped parser would otherwise resume this text on its next call.
    ts_parser_reset(parser);
    parsed.end = ParseEnd::OverBudget;
  } else {
    parsed.end = parsed.tree ? ParseEnd::Tree : ParseEnd::NoTree;
  }
  return parsed;
}

}  // namespace marlox
