// The language server's message reader: a byte stream cut into Content-Length frames, fed
// in pieces whose sizes come from the input itself, and each body read as a JSON-RPC message.

#include <variant>

#include "fuzz/fuzz_support.h"
#include "marlox-lsp/framing.h"
#include "marlox-lsp/jsonrpc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = marlox::fuzz::as_text(data, size);
  marlox::lsp::FrameReader reader;
  std::size_t body_bytes = 0;
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t piece = 1 + static_cast<unsigned char>(input[at]) % 64;
    reader.feed(input.substr(at, piece));
    at += piece;
    while (auto frame = reader.next()) {
      if (const auto* body = std::get_if<std::string>(&*frame)) {
        body_bytes += body->size();
        const marlox::lsp::Message message = marlox::lsp::decode(*body);
        if (const auto* invalid = std::get_if<marlox::lsp::Invalid>(&message)) {
          marlox::fuzz::check(!invalid->message.empty(), "an invalid message says why");
        }
      } else {
        marlox::fuzz::check(!std::get<marlox::lsp::FrameError>(*frame).message.empty(),
                            "a header error has a message");
      }
    }
  }
  marlox::fuzz::check(body_bytes <= input.size(), "bodies come from the input");
  return 0;
}
