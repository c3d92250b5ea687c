/*
 * Parses the output back with `Json` to check that strings survive escaping, including control
 * bytes and NUL, and that bytes which are not UTF-8 come back as U+FFFD. It also checks the commas
 * around nested, empty and raw values.
 */
#include "marlox-lsp/json_text.h"

#include <gtest/gtest.h>

#include "marlox-lsp/jsonrpc.h"

namespace marlox::lsp {
namespace {

TEST(JsonText, StringsReadBackAsWrittenAndBrokenBytesAsReplacementCharacters) {
  const struct {
    std::string text;
    std::string read;
  } cases[] = {
      {"plain", "plain"},
      {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
      {"tab\tline\ncarriage\rbell\x07 nul" + std::string(1, '\0'),
       "tab\tline\ncarriage\rbell\x07 nul" + std::string(1, '\0')},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(Json::parse(out), Json(c.read)) << out;
  }
}

TEST(JsonText, CommasStandBetweenMembersAndElementsAtEveryLevel) {
  JsonText out;
  // The key after an empty array checks the comma that follows a closed container.
  out.open_object().key("empty").open_array().close_array();
  out.key("list").open_array().number(1).open_object().close_object().string("x");
  out.open_array().number(-2).number(3).close_array().close_array();
  out.key("raw").raw("{\"a\":true}").close_object();
  EXPECT_EQ(Json::parse(out.text()),
            Json::parse(R"({"empty":[],"list":[1,{},"x",[-2,3]],"raw":{"a":true}})"));
}

}  // namespace
}  // namespace marlox::lsp
