#pragma once

// What the program does differently when a person watches: colours in the text report and
// a progress line during long scans. Neither ever reaches a pipe or a file.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "marlox-engine/scan.h"
#include "marlox-lint/args.h"

namespace marlox {

// Whether file descriptor `fd` is a terminal.
bool is_terminal(int fd);

// Whether the text report is coloured: `always`, never with `never`; `automatic` colours
// when standard output is a terminal and NO_COLOR is unset or empty (`no_color` is its
// value, or null).
bool use_color(ColorMode mode, bool stdout_is_terminal, const char* no_color);

// "scored 120 of 4259 files".
std::string progress_text(std::size_t scored, std::size_t files);

// Shows how far a scan has got on one line of `fd`, from `delay` after it starts, redrawn
// when the count changes and erased when it stops (or is destroyed), so that nothing of it
// remains among the messages that follow. It draws nothing while the number of files is not
// known yet. It watches from a thread of its own, which only reads the scan's counters.
class ProgressLine {
 public:
  ProgressLine(const ScanProgress& progress, int fd,
               std::chrono::milliseconds delay = std::chrono::seconds(1));
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();

  void stop();

 private:
  void watch();
  void draw(const std::string& text);
  void erase();

  const ScanProgress& progress_;
  int fd_;
  std::chrono::milliseconds delay_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::size_t drawn_width_ = 0;  // columns of the line on screen; 0 when none is
  std::thread thread_;
};

}  // namespace marlox
