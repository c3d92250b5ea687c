/*
 * Handles the language server's requests and notifications. Bodies from the event loop pass
 * through handle(), dispatch() and then on_request() or on_notification() to one handler per
 * method, and every reply leaves through the Outlet. The state moves from Uninitialized to Running
 * on initialize, to ShuttingDown on shutdown, and to Exited on exit or when input closes. Open
 * documents are kept by URI in documents_, each with an analysis cached for one revision. Edits
 * and configuration changes only record a time in due_, and publish_due() later analyses and sends
 * the documents whose time has passed.
 */
#include "marlox-lsp/server.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "marlox-base/json_writer.h"
#include "marlox-base/uri.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/workspace_paths.h"
#include "marlox-lsp/features.h"

namespace marlox::lsp {

namespace fs = std::filesystem;

namespace {

// By the file name, else (an unsaved buffer) by the protocol language id.
const LanguageDescriptor* language_for(const std::optional<fs::path>& path, std::string_view uri,
                                       std::string_view language_id) {
  // A file path is matched by for_path alone. A URI that is not a file path is tried by the file
  // name at the end of its text. If either match fails, the client's language id decides.
  if (path) {
    if (const auto* language = for_path(*path)) return language;
  } else if (const auto* language = for_path(fs::path(std::string(uri)).filename())) {
    return language;
  }
  return for_editor_language(language_id);
}

std::vector<std::string> offered_encodings(const Json& params) {
  std::vector<std::string> offered;
  const Json encodings =
      params.value("/capabilities/general/positionEncodings"_json_pointer, Json::array());
  // A missing or non-array list becomes empty, which negotiate turns into UTF-16. Non-string
  // entries are skipped.
  if (!encodings.is_array()) return offered;
  for (const Json& encoding : encodings) {
    if (encoding.is_string()) offered.push_back(encoding.get<std::string>());
  }
  return offered;
}

// A change kind of 2 asks the client for incremental range edits, which did_change applies in
// order. Saves carry no text because did_save reads only the URI.
Json capabilities(Encoding encoding) {
  return Json{
      {"positionEncoding", encoding_name(encoding)},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"codeLensProvider", {{"resolveProvider", false}}},
      {"hoverProvider", true},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
  };
}

// The files whose change may change a judgement: configurations and default baselines.
Json watchers() {
  return Json::array({Json{{"globPattern", std::string("**/") + kConfigFileName}},
                      Json{{"globPattern", std::string("**/") + workspace::kBaselineFileName}}});
}

std::string id_key(const Json& id) {
  // The dumped JSON keeps 41 and "41" apart as different ids.
  return id.dump();
}

}  // namespace

Server::Server(Outlet outlet, Settings settings)
    : outlet_(std::move(outlet)), settings_(settings) {}

void Server::handle(const std::vector<std::string>& bodies) {
  std::vector<Message> messages;
  std::set<std::string> cancelled;
  // Every body is decoded before any is dispatched. A $/cancelRequest therefore cancels a request
  // from the same read even when it comes after that request.
  for (const std::string& body : bodies) {
    messages.push_back(decode(body));
    const auto* note = std::get_if<Notification>(&messages.back());
    if (note && note->method == "$/cancelRequest" && note->params.is_object() &&
        note->params.contains("id")) {
      cancelled.insert(id_key(note->params["id"]));
    }
  }
  for (const Message& message : messages) {
    // Once exit has been handled, the rest of the read is dropped.
    if (exited()) return;
    dispatch(message, cancelled);
  }
}

void Server::frame_error(const FrameError& error) {
  outlet_.log("unreadable message: " + error.message);
  send(error_response(nullptr, ErrorCode::InvalidRequest, error.message));
}

void Server::input_closed() {
  if (state_ != State::Exited) outlet_.log("standard input closed before `exit`");
  if (state_ == State::Exited) return;
  // Input that closes after shutdown is a clean end with status 0. Otherwise the status is 1.
  exit_code_ = state_ == State::ShuttingDown ? 0 : 1;
  state_ = State::Exited;
}

void Server::dispatch(const Message& message, const std::set<std::string>& cancelled) {
  if (const auto* invalid = std::get_if<Invalid>(&message)) {
    outlet_.log(invalid->message);
    send(error_response(invalid->id, invalid->code, invalid->message));
  } else if (const auto* request = std::get_if<Request>(&message)) {
    // A cancelled request still receives an answer, the RequestCancelled error, but its handler
    // never runs.
    if (cancelled.contains(id_key(request->id))) {
      send(error_response(request->id, ErrorCode::RequestCancelled, "request cancelled"));
    } else {
      on_request(*request);
    }
  } else if (const auto* note = std::get_if<Notification>(&message)) {
    on_notification(*note);
  }
  // Responses answer the server's own requests (the watcher registration): nothing to do.
}

void Server::on_request(const Request& request) {
  // Before initialization only initialize is accepted. After shutdown every request is refused, a
  // second shutdown included.
  if (state_ == State::Uninitialized && request.method != "initialize") {
    send(error_response(request.id, ErrorCode::ServerNotInitialized,
                        "the server is not initialized"));
    return;
  }
  if (state_ == State::ShuttingDown) {
    send(error_response(request.id, ErrorCode::InvalidRequest, "the server is shutting down"));
    return;
  }
  // Json::exception derives from std::exception, so it has to be caught first. A missing or
  // mistyped parameter, such as a textDocument without a uri, becomes InvalidParams, and any other
  // failure becomes InternalError.
  try {
    Json result = answer(request);
    // A discarded result means answer() has already sent an error for this id.
    if (!result.is_discarded()) send(response(request.id, std::move(result)));
  } catch (const Json::exception& error) {
    send(error_response(request.id, ErrorCode::InvalidParams, error.what()));
  } catch (const std::exception& error) {
    send(error_response(request.id, ErrorCode::InternalError, error.what()));
  }
}

Json Server::answer(const Request& request) {
  const std::string& method = request.method;
  if (method == "initialize") {
    if (state_ != State::Uninitialized) {
      send(error_response(request.id, ErrorCode::InvalidRequest, "already initialized"));
      return Json(Json::value_t::discarded);
    }
    return initialize(request.params);
  }
  if (method == "shutdown") {
    state_ = State::ShuttingDown;
    return nullptr;
  }
  if (method == "textDocument/codeLens") return code_lens(request.params);
  if (method == "textDocument/hover") return hover_at(request.params);
  if (method == "textDocument/codeAction") return code_action(request.params);
  send(error_response(request.id, ErrorCode::MethodNotFound, "no method `" + method + "`"));
  return Json(Json::value_t::discarded);
}

void Server::on_notification(const Notification& note) {
  // exit is accepted in every state, even before initialize, and gives status 0 only after
  // shutdown. All other notifications are ignored unless the state is Running.
  if (note.method == "exit") {
    exit_code_ = state_ == State::ShuttingDown ? 0 : 1;
    state_ = State::Exited;
    return;
  }
  if (state_ != State::Running) return;
  try {
    const Json& params = note.params;
    if (note.method == "initialized") {
      initialized();
    } else if (note.method == "textDocument/didOpen") {
      did_open(params);
    } else if (note.method == "textDocument/didChange") {
      did_change(params);
    } else if (note.method == "textDocument/didSave") {
      did_save(params);
    } else if (note.method == "textDocument/didClose") {
      did_close(params);
    } else if (note.method == "workspace/didChangeWatchedFiles") {
      watched_files_changed(params);
    } else if (note.method == "workspace/didChangeConfiguration") {
      settings_ = read_settings(settings_, params.value("settings", Json()));
    }
    // Other notifications, `$/cancelRequest` for a request already answered among them,
    // need nothing.
  } catch (const std::exception& error) {
    // A notification has no id to answer, so a failing handler is only logged.
    outlet_.log(note.method + ": " + error.what());
  }
}

Json Server::initialize(const Json& params) {
  encoding_ = negotiate(offered_encodings(params));
  watch_dynamically_ = params.value(
      "/capabilities/workspace/didChangeWatchedFiles/dynamicRegistration"_json_pointer, false);
  // The options are merged onto the settings given at construction. A missing value is not an
  // object, so it leaves them unchanged.
  settings_ = read_settings(settings_, params.value("initializationOptions", Json()));
  state_ = State::Running;
  return Json{{"capabilities", capabilities(encoding_)},
              {"serverInfo", {{"name", "marlox-lint-lsp"}, {"version", MARLOX_VERSION}}}};
}

void Server::initialized() {
  // Only a client that supports dynamic registration is asked to watch configuration and baseline
  // files. dispatch ignores the client's response.
  if (!watch_dynamically_) return;
  Json registration{{"id", "marlox-lint-watched-files"},
                    {"method", "workspace/didChangeWatchedFiles"},
                    {"registerOptions", {{"watchers", watchers()}}}};
  // Ids run marlox-lint-1, marlox-lint-2, and so on.
  send(request("marlox-lint-" + std::to_string(next_request_id_++), "client/registerCapability",
               Json{{"registrations", Json::array({registration})}}));
}

void Server::did_open(const Json& params) {
  const Json& item = params.at("textDocument");
  const std::string uri = item.at("uri").get<std::string>();
  std::optional<fs::path> path = path_from_uri(uri);
  const LanguageDescriptor* language =
      language_for(path, uri, item.value("languageId", std::string()));
  // A document in no known language is not tracked, so later requests for it answer empty.
  if (language == nullptr) return;
  // emplace does not overwrite an existing key. Erasing first lets a reopened URI replace its
  // document and drop its old analysis.
  documents_.erase(uri);
  documents_.emplace(
      uri, Open{Document(uri, std::move(path), *language, item.value("version", std::int64_t{0}),
                         item.at("text").get<std::string>()),
                std::nullopt});
  schedule(uri, Clock::duration::zero());
}

void Server::did_change(const Json& params) {
  Open* open = find(params);
  if (!open) return;
  for (const Json& entry : params.at("contentChanges")) {
    Change change;
    // An entry without a range leaves change.range unset, which is the protocol's form for
    // replacing the whole text. Each entry applies to the text that the previous one left.
    if (entry.contains("range")) change.range = range_from(entry["range"]);
    change.text = entry.at("text").get<std::string>();
    open->document.change(change, encoding_);
  }
  open->document.set_version(params.at("textDocument").value("version", std::int64_t{0}));
  // Rescheduling overwrites the due time, so each keystroke pushes publication out by another
  // debounce interval.
  schedule(open->document.uri(), settings_.debounce);
}

void Server::did_save(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const std::optional<fs::path> path = path_from_uri(uri);
  if (path && workspaces_.governs(*path)) relint_all();
}

void Server::did_close(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  // An unknown URI sends nothing. A known one loses any pending publication and gets an empty list
  // that clears the client's diagnostics.
  if (documents_.erase(uri) == 0) return;
  due_.erase(uri);
  send(notification("textDocument/publishDiagnostics",
                    Json{{"uri", uri}, {"diagnostics", Json::array()}}));
}

void Server::watched_files_changed(const Json& params) {
  for (const Json& change : params.at("changes")) {
    const std::optional<fs::path> path = path_from_uri(change.at("uri").get<std::string>());
    if (!path) continue;
    if (path->filename() == workspace::kBaselineFileName || workspaces_.governs(*path)) {
      relint_all();
      return;
    }
  }
}

Json Server::code_lens(const Json& params) {
  Open* open = find(params);
  if (!open) return Json::array();
  return code_lenses(open->document, analysis_of(*open), encoding_, settings_);
}

Json Server::hover_at(const Json& params) {
  Open* open = find(params);
  if (!open) return nullptr;
  const Position position = position_from(params.at("position"));
  return hover(open->document, analysis_of(*open), position, encoding_);
}

Json Server::code_action(const Json& params) {
  Open* open = find(params);
  if (!open) return Json::array();
  const Json only = params.value("/context/only"_json_pointer, Json());
  // If the client restricts kinds and leaves out quickfix, nothing is offered, because quickfix is
  // the only kind served.
  if (only.is_array() && std::find(only.begin(), only.end(), "quickfix") == only.end()) {
    return Json::array();
  }
  const Range range = range_from(params.at("range"));
  return code_actions(open->document, analysis_of(*open), range, encoding_, parsers_);
}

Server::Open* Server::find(const Json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

const Analysis& Server::analysis_of(Open& open) {
  // The analysis is recomputed only when the revision has moved on. Hover, lenses, actions and
  // publication therefore share one analysis per revision.
  if (!open.analysis || open.analysis->revision != open.document.revision()) {
    open.analysis = analyze_document(open.document, parsers_, workspaces_);
  }
  return *open.analysis;
}

void Server::schedule(const std::string& uri, Clock::duration delay) {
  due_[uri] = Clock::now() + delay;
}

void Server::relint_all() {
  workspaces_.clear();
  for (auto& [uri, open] : documents_) {
    // Dropping the cached analysis is needed because the revision check in analysis_of would
    // otherwise keep it, since the text has not changed.
    open.analysis.reset();
    schedule(uri, Clock::duration::zero());
  }
}

std::optional<Clock::time_point> Server::next_due() const {
  std::optional<Clock::time_point> next;
  for (const auto& [uri, when] : due_) {
    if (!next || when < *next) next = when;
  }
  return next;
}

void Server::publish_due(Clock::time_point now) {
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    const auto open = documents_.find(it->first);
    // The entry is erased before publishing, so a document whose analysis throws is logged and not
    // retried until it is scheduled again. Entries for closed documents are simply dropped.
    it = due_.erase(it);
    if (open == documents_.end()) continue;
    try {
      publish(open->second);
    } catch (const std::exception& error) {
      outlet_.log(open->first + ": " + error.what());
    }
  }
}

// The notification is written as text: its diagnostics can hold thousands of places.
void Server::publish(Open& open) {
  const Analysis& analysis = analysis_of(open);
  StringSink text;
  JsonWriter message(JsonWriter::Layout::compact, text);
  message.open_object();
  message.text_member("jsonrpc", "2.0");
  message.text_member("method", "textDocument/publishDiagnostics");
  message.open_object("params");
  write_diagnostics(message, open.document, analysis, encoding_);
  message.text_member("uri", open.document.uri());
  message.signed_member("version", open.document.version());
  (void)message.finish();
  outlet_.send(text.text());
}

void Server::send(const Json& message) {
  // The output is compact. The replace handler puts U+FFFD in place of invalid UTF-8 in strings
  // instead of throwing, so a document with bad bytes still produces a message.
  outlet_.send(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace marlox::lsp
