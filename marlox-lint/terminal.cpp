#include "marlox-lint/terminal.h"

#include <unistd.h>

#include <algorithm>

#include "marlox-base/files.h"

namespace marlox {

namespace {

// How often the line looks at the counters.
constexpr std::chrono::milliseconds kRedrawInterval{100};

}  // namespace

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

bool use_color(ColorMode mode, bool stdout_is_terminal, const char* no_color) {
  switch (mode) {
    case ColorMode::always:
      return true;
    case ColorMode::never:
      return false;
    case ColorMode::automatic:
      break;
  }
  return stdout_is_terminal && (no_color == nullptr || *no_color == '\0');
}

std::string progress_text(std::size_t scored, std::size_t files) {
  return "scored " + std::to_string(scored) + " of " + std::to_string(files) + " files";
}

ProgressLine::ProgressLine(const ScanProgress& progress, int fd, std::chrono::milliseconds delay)
    : progress_(progress), fd_(fd), delay_(delay), thread_([this] { watch(); }) {}

ProgressLine::~ProgressLine() {
  stop();
}

void ProgressLine::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ProgressLine::watch() {
  std::unique_lock lock(mutex_);
  const auto stopping = [this] { return stopping_; };
  if (wake_.wait_for(lock, delay_, stopping)) return;
  std::string shown;
  do {
    const std::size_t files = progress_.files.load(std::memory_order_relaxed);
    if (files == 0) continue;
    std::string text = progress_text(progress_.scored.load(std::memory_order_relaxed), files);
    if (text != shown) draw(text);
    shown = std::move(text);
  } while (!wake_.wait_for(lock, kRedrawInterval, stopping));
  erase();
}

// Blanks over the line, so that the terminal shows what it showed before.
void ProgressLine::erase() {
  if (drawn_width_ > 0) (void)write_all(fd_, "\r" + std::string(drawn_width_, ' ') + "\r");
  drawn_width_ = 0;
}

// Over the previous text, padded with blanks where that was longer. The texts are ASCII,
// so their bytes are their columns.
void ProgressLine::draw(const std::string& text) {
  std::string line = "\r" + text;
  if (text.size() < drawn_width_) line.append(drawn_width_ - text.size(), ' ');
  (void)write_all(fd_, line);
  drawn_width_ = std::max(drawn_width_, text.size());
}

}  // namespace marlox
