/*
 * Serves the protocol over two descriptors. It waits with `poll` for input or the server's next
 * timed publish, reads the available bytes into a `FrameReader`, and hands complete bodies to the
 * `Server` in batches. Outgoing messages are framed and written to `output`, and log lines go to
 * standard error with a prefix. The loop ends once the server has exited or input closes.
 */
#include "marlox-lsp/loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "marlox-base/files.h"
#include "marlox-lsp/framing.h"
#include "marlox-lsp/server.h"

namespace marlox::lsp {

namespace {

constexpr std::size_t kReadChunk = 1 << 16;

// Milliseconds until `due` for poll: -1 without a deadline, 0 once it has passed.
int wait_ms(std::optional<Clock::time_point> due) {
  if (!due) return -1;
  // Rounding up keeps the wait from ending before the deadline: 2.3 ms left gives 3. The cap of 60
  // s keeps the value within `int`.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

// Hands the server every complete message read so far, in order.
void deliver(FrameReader& reader, Server& server) {
  // Consecutive bodies are batched, and a frame error first flushes the batch, so the server sees
  // bodies and errors in stream order.
  std::vector<std::string> bodies;
  while (auto frame = reader.next()) {
    if (auto* body = std::get_if<std::string>(&*frame)) {
      bodies.push_back(std::move(*body));
      continue;
    }
    if (!bodies.empty()) server.handle(std::exchange(bodies, {}));
    server.frame_error(std::get<FrameError>(*frame));
  }
  if (!bodies.empty()) server.handle(bodies);
}

// Reads what is available; false at the end of input.
bool read_some(int input, FrameReader& reader) {
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    const ssize_t got = ::read(input, chunk.data(), chunk.size());
    // An interrupted read is retried, while end of input and any other error both end reading.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    return true;
  }
}

}  // namespace

int serve(int input, int output, Settings settings) {
  Outlet outlet{
      [output](std::string_view message) { (void)write_all(output, frame(message)); },
      [](std::string_view line) {
        std::string text = "marlox-lint-lsp: ";
        text += line;
        text += "\n";
        (void)write_all(STDERR_FILENO, text);
      },
  };
  Server server(outlet, settings);
  FrameReader reader;
  while (!server.exited()) {
    // Due publishes go out before waiting, so that `next_due` gives the next pending deadline.
    server.publish_due(Clock::now());
    pollfd watched{input, POLLIN, 0};
    const int ready = ::poll(&watched, 1, wait_ms(server.next_due()));
    // A timeout or an interrupt returns to publishing; any other poll failure ends the loop.
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (!read_some(input, reader)) {
      server.input_closed();
      break;
    }
    deliver(reader, server);
  }
  // A poll failure leaves the loop without telling the server that input ended.
  if (!server.exited()) server.input_closed();
  return server.exit_code();
}

}  // namespace marlox::lsp
