// Replays an editing session against marlox-lint-lsp and times it (not a test; run by
// scripts/lsp-bench.sh). Usage: marlox-lsp-bench SERVER FILE [EDITS]
// Opens FILE, types EDITS single characters (default 200) as a comment at the end of a
// line in the middle of the code, one didChange each, then saves. Prints the time from each
// didChange to the publishDiagnostics of its version, and the server's memory.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "marlox-base/uri.h"
#include "marlox-lsp/framing.h"
#include "marlox-lsp/jsonrpc.h"
#include "marlox-lsp/position.h"

// Declared here so that posix_spawn can hand the bench's own environment to the server as it is.
extern char** environ;

namespace {

using marlox::lsp::Json;
using Clock = std::chrono::steady_clock;

// The server child seen through two pipes: `to` writes to its standard input and `from` reads its
// standard output. `reader` keeps the bytes left over between frames, so a read that splits a
// message, or that brings several, loses none of them.
struct Server {
  pid_t pid = -1;
  int to = -1;
  int from = -1;
  marlox::lsp::FrameReader reader;

  // Frames the message and writes until every byte is out, because one write may take only part of
  // a large didOpen. A failed or zero-length write throws, so the server is never left holding
  // half a frame.
  void send(const Json& message) {
    const std::string bytes = marlox::lsp::frame(message.dump());
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t wrote = ::write(to, bytes.data() + at, bytes.size() - at);
      if (wrote <= 0) throw std::runtime_error("server closed its input");
      at += static_cast<std::size_t>(wrote);
    }
  }

  // Hands out a frame that is already buffered before it reads again, so two messages that came in
  // one read are both seen. Otherwise it blocks on read, and end of output throws.
  Json receive() {
    for (;;) {
      if (auto frame = reader.next()) return Json::parse(std::get<std::string>(*frame));
      char buffer[1 << 16];
      const ssize_t got = ::read(from, buffer, sizeof buffer);
      if (got <= 0) throw std::runtime_error("server closed its output");
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  }

  // Waits for the diagnostics of `version`; answers nothing else.
  std::size_t diagnostics_of(std::int64_t version) {
    // Drops replies, log messages and the diagnostics of earlier versions, so the timing stops
    // only at the answer to the edit just sent. A server that never publishes this version keeps
    // the loop waiting forever.
    for (;;) {
      const Json message = receive();
      if (message.value("method", "") == "textDocument/publishDiagnostics" &&
          message["params"].value("version", std::int64_t{-1}) == version) {
        return message["params"]["diagnostics"].size();
      }
    }
  }
};

// `in` carries the bench's writes to the child's stdin and `out` carries the child's stdout back.
// The child takes in[0] and out[1] as its standard streams and closes the ends it does not use.
Server start(const std::string& binary) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  Server server;
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
  // posix_spawn, not posix_spawnp, does no PATH search, so SERVER must be a path to the binary and
  // not a bare command name.
  if (posix_spawn(&server.pid, binary.c_str(), &actions, nullptr, argv, environ) != 0) {
    throw std::runtime_error("cannot start " + binary);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copies of the child's ends. If out[1] stayed open here, `from` would
  // never reach end of file after the server exits. If in[0] stayed open, closing `to` would not
  // give the server end of input.
  close(in[0]);
  close(out[1]);
  server.to = in[1];
  server.from = out[0];
  return server;
}

// A field of /proc/PID/status in KiB.
long status_kib(pid_t pid, const std::string& field) {
  // A line looks like "VmRSS:    12345 kB". stol skips the blanks and stops at " kB". The result
  // is -1 when the file or the field is missing.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // rfind(..., 0) == 0 is a prefix test. The colon keeps the field from matching a longer name
    // that starts the same way.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// The line to type at: the first line past the middle that ends with "{" (inside a
// script block for a Vue component).
std::uint32_t typing_line(const std::string& text) {
  const marlox::lsp::LineIndex lines(text);
  const std::size_t script = text.find("<script");
  // The search starts at the later of the middle byte and "<script". For a 1000-byte text with
  // "<script" at byte 600, it starts at 600; with no "<script", at byte 500.
  const std::size_t from =
      std::max<std::size_t>(text.size() / 2, script == std::string::npos ? 0 : script);
  for (std::uint32_t line = lines.line_of(from); line < lines.line_count(); ++line) {
    const std::string_view body = lines.line_text(text, line);
    if (!body.empty() && body.back() == '{') return line;
  }
  // When no later line ends with "{", typing happens at the end of the starting line itself.
  return lines.line_of(from);
}

// The processor time the process has used, user and system, in milliseconds.
double cpu_ms(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(stat, all);
  // The command name in field 2 is in parentheses and may hold spaces or ')'. Parsing therefore
  // starts two bytes past the last ')', at field 3.
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  // Counting from field 3, fields 14 and 15 are utime and stime in clock ticks, and the loop stops
  // after 15.
  for (int index = 3; fields >> field && index <= 15; ++index) {
    if (index >= 14) ticks += std::stod(field);  // utime, stime
  }
  // Ticks divided by ticks per second give seconds. For example, 250 ticks at 100 per second are
  // 2500 ms.
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Nearest rank on a sorted copy, rounding fraction × (n − 1). With 200 times, the median is index
// 0.5×199+0.5 = 100 and p99 is index 0.99×199+0.5 = 197.51, which truncates to 197.
double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index =
      static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: marlox-lsp-bench SERVER FILE [EDITS]\n";
    return 2;
  }
  const std::string file = std::filesystem::absolute(argv[2]).string();
  const int edits = argc > 3 ? std::stoi(argv[3]) : 200;
  std::ifstream in(file, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  const std::string uri = marlox::uri_from_path(file);

  Server server = start(argv[1]);
  // The reply is read and dropped. initialized is sent only after it, as the handshake orders.
  // initializationOptions sets the server's `debounce` option to 0.
  server.send(marlox::lsp::request(
      1, "initialize",
      {{"capabilities", Json::object()}, {"initializationOptions", {{"debounce", 0}}}}));
  server.receive();
  server.send(marlox::lsp::notification("initialized", Json::object()));

  // The open time runs from didOpen to the diagnostics of version 0, so it covers the whole first
  // analysis.
  const auto opened = Clock::now();
  server.send(marlox::lsp::notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", ""}, {"version", 0}, {"text", text}}}}));
  const std::size_t first = server.diagnostics_of(0);
  const double open_ms = ms_since(opened);
  const long rss_open = status_kib(server.pid, "VmRSS");

  const marlox::lsp::LineIndex lines(text);
  const std::uint32_t line = typing_line(text);
  // The column is counted in UTF-16 units, the protocol's default, because the client declared no
  // position encoding. Typing starts at the end of the chosen line.
  std::uint32_t column =
      marlox::lsp::units(lines.line_text(text, line), marlox::lsp::Encoding::Utf16);
  const std::string typed = " // an editing session types this comment one key at a time";
  std::vector<double> times;
  std::size_t last = first;
  const double cpu_before = cpu_ms(server.pid);
  // Each edit inserts one character with an empty range at the cursor as version i+1. The loop
  // waits for that version's diagnostics before the next edit, so each time is one round trip and
  // not a backlog.
  for (int i = 0; i < edits; ++i) {
    // The comment repeats once EDITS passes its length. Every character is ASCII, one UTF-16 unit,
    // so the column moves by one.
    const std::string key(1, typed[static_cast<std::size_t>(i) % typed.size()]);
    const Json at{{"line", line}, {"character", column}};
    const auto sent = Clock::now();
    server.send(marlox::lsp::notification(
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", i + 1}}},
         {"contentChanges",
          Json::array({{{"range", {{"start", at}, {"end", at}}}, {"text", key}}})}}));
    last = server.diagnostics_of(i + 1);
    times.push_back(ms_since(sent));
    ++column;
  }
  // max(edits, 1) keeps EDITS = 0 from dividing by zero.
  const double cpu_per_edit = (cpu_ms(server.pid) - cpu_before) / std::max(edits, 1);
  // No answer to the save is awaited before memory is read.
  server.send(
      marlox::lsp::notification("textDocument/didSave", {{"textDocument", {{"uri", uri}}}}));
  const long rss_end = status_kib(server.pid, "VmRSS");
  const long peak = status_kib(server.pid, "VmHWM");
  // The shutdown reply is never read. Closing `to` ends the server's input, and waitpid collects
  // its exit status.
  server.send(marlox::lsp::request(2, "shutdown", nullptr));
  server.send(marlox::lsp::notification("exit", nullptr));
  close(server.to);
  int status = 0;
  waitpid(server.pid, &status, 0);

  // line + 1 turns the 0-based row into the 1-based line an editor shows.
  std::printf("%s: %zu bytes, line %u, %zu diagnostics (then %zu)\n", argv[2], text.size(),
              line + 1, first, last);
  std::printf(
      "  open %.1f ms; didChange -> publishDiagnostics over %d edits: median %.2f ms, "
      "p99 %.2f ms, max %.2f ms; server processor time %.2f ms per edit\n",
      open_ms, edits, percentile(times, 0.5), percentile(times, 0.99),
      *std::max_element(times.begin(), times.end()), cpu_per_edit);
  // KiB / 1024 gives MiB. A field that could not be read prints as -1/1024. The exit shows -1 when
  // the server did not exit normally, for example when a signal killed it.
  std::printf("  memory: %.1f MiB after open, %.1f MiB at the end, peak %.1f MiB; exit %d\n",
              rss_open / 1024.0, rss_end / 1024.0, peak / 1024.0,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
