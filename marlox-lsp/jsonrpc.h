#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace marlox::lsp {

using Json = nlohmann::json;

// JSON-RPC and protocol error codes.
enum class ErrorCode : std::int32_t {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  ServerNotInitialized = -32002,
  RequestCancelled = -32800,
};

// A request expects an answer under its id; a notification (no id) does not.
struct Request {
  Json id;  // a number or a string
  std::string method;
  Json params;  // null when absent
};

struct Notification {
  std::string method;
  Json params;
};

// The client's answer to a request the server sent.
struct Response {
  Json id;
  Json result;  // null when the answer was an error
};

// A message that is not one of the above; `id` is the request id if one could be read.
struct Invalid {
  ErrorCode code = ErrorCode::InvalidRequest;
  std::string message;
  Json id;  // null when unknown
};

using Message = std::variant<Request, Notification, Response, Invalid>;

// Reads one message body.
Message decode(std::string_view body);

Json response(const Json& id, Json result);
Json error_response(const Json& id, ErrorCode code, std::string_view message);
Json notification(std::string_view method, Json params);
Json request(const Json& id, std::string_view method, Json params);

}  // namespace marlox::lsp
