// The program's entry: parses the command line, runs the check on one thread with a
// large stack (the complexity walk recurses over syntax trees) and maps its outcome to
// the exit status.

#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "marlox-base/files.h"
#include "marlox-core/stack.h"
#include "marlox-lint/args.h"
#include "marlox-lint/output.h"
#include "marlox-lint/run.h"

namespace {

constexpr std::size_t kRunStackBytes = marlox::kAnalysisStackBytes;  // the walk recurses

struct RunThread {
  marlox::Args args;
  std::optional<marlox::Result<std::uint8_t>> outcome;  // empty: the run aborted
};

extern "C" void* run_thread_main(void* data) {
  auto* thread = static_cast<RunThread*>(data);
  try {
    thread->outcome = marlox::run(std::move(thread->args));
  } catch (...) {
    thread->outcome.reset();
  }
  return nullptr;
}

// Runs the check on its own thread; the errno-style code when the thread cannot start.
int run_on_big_stack(RunThread& thread) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return error;
  int error = pthread_attr_setstacksize(&attributes, kRunStackBytes);
  pthread_t handle;
  if (error == 0) error = pthread_create(&handle, &attributes, run_thread_main, &thread);
  pthread_attr_destroy(&attributes);
  if (error == 0) pthread_join(handle, nullptr);
  return error;
}

int fail(const marlox::ReportFormat& format, const std::string& text) {
  marlox::print_message(format, marlox::Level::error, text);
  return 1;
}

int run_main(int argc, char** argv) {
  // A reader that closes standard output early must not kill the process: writes then
  // fail with EPIPE, which the run treats as the end of its output.
  std::signal(SIGPIPE, SIG_IGN);

  auto parsed = marlox::parse_command_line(argc, argv);
  if (!parsed) {
    marlox::write_stderr(parsed.error().text());
    return 2;
  }
  if (!*parsed) return 0;  // help or version
  const marlox::ReportFormat& format = *(*parsed)->format;

  RunThread thread{std::move(**parsed), std::nullopt};
  if (int error = run_on_big_stack(thread)) {
    return fail(format, "could not start the scan: " + marlox::os_error_text(error));
  }
  if (!thread.outcome) return fail(format, "the scan aborted");
  if (!*thread.outcome) return fail(format, thread.outcome->error().text());
  return **thread.outcome;
}

}  // namespace

// Nothing is meant to throw this far; should something, the run ends with its message, not
// with an abort.
int main(int argc, char** argv) {
  try {
    return run_main(argc, argv);
  } catch (const std::exception& error) {
    marlox::write_stderr(std::string("error: ") + error.what() + "\n");
  } catch (...) {
    marlox::write_stderr("error: an unexpected failure ended the run\n");
  }
  return 1;
}
