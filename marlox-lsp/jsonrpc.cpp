/*
 * Decodes message bodies into `Request`, `Notification`, `Response` or `Invalid`, and builds
 * outgoing JSON-RPC messages. `decode` parses without exceptions and requires an object.
 * `decode_object` then chooses the kind by which of `id`, `method`, `result` and `error` are
 * present.
 */
#include "marlox-lsp/jsonrpc.h"

#include <utility>

namespace marlox::lsp {

namespace {

bool valid_id(const Json& id) {
  return id.is_number_integer() || id.is_string();
}

bool valid_params(const Json& params) {
  return params.is_null() || params.is_object() || params.is_array();
}

Message decode_object(Json& object) {
  Json id;
  if (auto found = object.find("id"); found != object.end()) {
    // A null id is kept as null, while any other id that is not a number or string is rejected
    // without an id, since it cannot address a reply.
    if (!valid_id(*found) && !found->is_null()) {
      return Invalid{ErrorCode::InvalidRequest, "`id` is neither a number nor a string", nullptr};
    }
    id = std::move(*found);
  }
  const auto method = object.find("method");
  if (method == object.end()) {
    // Without a method, a message is a response only with a non-null id and `result` or `error`.
    // An error answer gets a null result.
    if (!id.is_null() && (object.contains("result") || object.contains("error"))) {
      return Response{std::move(id), object.value("result", Json())};
    }
    // The id is carried so that the error reply can be addressed.
    return Invalid{ErrorCode::InvalidRequest, "message without `method`", std::move(id)};
  }
  if (!method->is_string()) {
    return Invalid{ErrorCode::InvalidRequest, "`method` is not a string", std::move(id)};
  }
  // `value` returns null when `params` is absent.
  Json params = object.value("params", Json());
  if (!valid_params(params)) {
    return Invalid{ErrorCode::InvalidRequest, "`params` is neither an object nor an array",
                   std::move(id)};
  }
  std::string name = method->get<std::string>();
  // The presence of the key decides, so `"id": null` still makes a request, with a null id.
  if (object.contains("id")) return Request{std::move(id), std::move(name), std::move(params)};
  return Notification{std::move(name), std::move(params)};
}

}  // namespace

Message decode(std::string_view body) {
  // Without exceptions, a parse failure yields a discarded value instead of throwing.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return Invalid{ErrorCode::ParseError, "message is not JSON", nullptr};
  if (!parsed.is_object()) {
    return Invalid{ErrorCode::InvalidRequest, "message is not a JSON object", nullptr};
  }
  return decode_object(parsed);
}

Json response(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Json error_response(const Json& id, ErrorCode code, std::string_view message) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", {{"code", static_cast<std::int32_t>(code)}, {"message", message}}}};
}

Json notification(std::string_view method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

Json request(const Json& id, std::string_view method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace marlox::lsp
