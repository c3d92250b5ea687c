#pragma once

// Test helper: what a piece of code writes to a file descriptor. The writers use POSIX
// write on descriptors 1 and 2, so the descriptor itself is redirected to a temporary file.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

namespace marlox::testing {

template <typename Body>
std::string capture_fd(int fd, Body&& body) {
  std::FILE* sink = std::tmpfile();
  int saved = ::dup(fd);
  ::dup2(::fileno(sink), fd);
  std::forward<Body>(body)();
  ::dup2(saved, fd);
  ::close(saved);
  std::string text;
  std::rewind(sink);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, sink)) > 0) text.append(buffer, got);
  std::fclose(sink);
  return text;
}

template <typename Body>
std::string capture_stdout(Body&& body) {
  return capture_fd(STDOUT_FILENO, std::forward<Body>(body));
}

template <typename Body>
std::string capture_stderr(Body&& body) {
  return capture_fd(STDERR_FILENO, std::forward<Body>(body));
}

// Both streams of one call: {standard output, standard error}.
template <typename Body>
std::pair<std::string, std::string> capture_both(Body&& body) {
  std::string err;
  std::string out = capture_stdout([&] { err = capture_stderr(std::forward<Body>(body)); });
  return {out, err};
}

}  // namespace marlox::testing
