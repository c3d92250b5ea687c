#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "marlox-engine/scan.h"
#include "marlox-lsp/analysis.h"
#include "marlox-lsp/document.h"
#include "marlox-lsp/framing.h"
#include "marlox-lsp/jsonrpc.h"
#include "marlox-lsp/protocol.h"
#include "marlox-lsp/workspaces.h"

namespace marlox::lsp {

using Clock = std::chrono::steady_clock;

// Where the server's outgoing messages and log lines go.
struct Outlet {
  std::function<void(std::string_view)> send;  // the JSON text of one message
  std::function<void(std::string_view)> log;
};

// The language server: the protocol's lifecycle, the open documents and their analyses.
// It does no input or output of its own; the event loop feeds it messages and asks it for
// the diagnostics that are due. One thread at a time.
class Server {
 public:
  explicit Server(Outlet outlet, Settings settings = {});

  // Handles the message bodies of one read, in order. A request that a `$/cancelRequest`
  // among them names is answered as cancelled instead of being handled.
  void handle(const std::vector<std::string>& bodies);
  void handle(std::string_view body) { handle(std::vector<std::string>{std::string(body)}); }
  // A header block that could not be read: logged and answered with an error without id.
  void frame_error(const FrameError& error);
  // Standard input ended: the server stops, as after `exit`.
  void input_closed();

  // When the next debounced analysis is due, if one is pending.
  std::optional<Clock::time_point> next_due() const;
  // Analyses and publishes the documents whose delay has passed by `now`.
  void publish_due(Clock::time_point now);

  bool exited() const { return state_ == State::Exited; }
  // 0 when `exit` followed `shutdown`, else 1, as the protocol says.
  int exit_code() const { return exit_code_; }

 private:
  enum class State : std::uint8_t { Uninitialized, Running, ShuttingDown, Exited };

  struct Open {
    Document document;
    std::optional<Analysis> analysis;
  };

  void dispatch(const Message& message, const std::set<std::string>& cancelled);
  void on_request(const Request& request);
  void on_notification(const Notification& note);
  Json answer(const Request& request);

  Json initialize(const Json& params);
  void initialized();
  void did_open(const Json& params);
  void did_change(const Json& params);
  void did_save(const Json& params);
  void did_close(const Json& params);
  void watched_files_changed(const Json& params);
  Json code_lens(const Json& params);
  Json hover_at(const Json& params);
  Json code_action(const Json& params);
  // Selects a block of a lens in the client's editor; answers null.
  Json execute_command(const Request& call);

  Open* find(const Json& params);
  const Analysis& analysis_of(Open& open);
  void schedule(const std::string& uri, Clock::duration delay);
  void relint_all();
  void publish(Open& open);
  void send(const Json& message);

  Outlet outlet_;
  Settings settings_;
  State state_ = State::Uninitialized;
  int exit_code_ = 1;
  Encoding encoding_ = Encoding::Utf16;
  bool watch_dynamically_ = false;
  std::int64_t next_request_id_ = 1;
  std::map<std::string, Open> documents_;
  std::map<std::string, Clock::time_point> due_;
  Parsers parsers_;
  Workspaces workspaces_;
};

}  // namespace marlox::lsp
