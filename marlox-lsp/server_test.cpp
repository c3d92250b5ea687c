/*
 * Tests the Server end to end through a scripted Client. The Client feeds the server JSON-RPC
 * bodies and keeps every message sent back, parsed. Scratch builds a throwaway workspace on disk
 * so that configuration, baseline and domain files take effect, and documents are opened by file
 * URIs inside it. Client::diagnostics() forces every pending publication and then clears the sent
 * messages, so responses looked up with answer() must be read before calling it.
 */
#include "marlox-lsp/server.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "marlox-base/scratch_testing.h"
#include "marlox-base/uri.h"

namespace marlox::lsp {
namespace {

namespace fs = std::filesystem;

// Three nested branches: +1, +2, +3.
constexpr std::string_view kGo =
    "package p\n"
    "\n"
    "func Simple() int { return 1 }\n"
    "\n"
    "// h\xc3\xa9llo \xf0\x9f\x98\x80\n"
    "/* \xc3\xa9\xf0\x9f\x98\x80 */ func Busy(a, b int) int {\n"
    "\tif a > 0 {\n"
    "\t\tfor b > 0 {\n"
    "\t\t\tif a > b {\n"
    "\t\t\t\tb--\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "\treturn b\n"
    "}\n";

// A workspace in a fresh temporary directory, removed afterwards.
class Scratch {
 public:
  Scratch() : root_(testing::scratch_directory("marlox-lsp")) {}
  ~Scratch() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  void write(const std::string& name, std::string_view text) const {
    fs::create_directories((root_ / name).parent_path());
    // Binary mode writes the bytes as given, so line ends and UTF-8 reach the server unchanged.
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::string uri(const std::string& name) const { return uri_from_path(root_ / name); }

 private:
  fs::path root_;
};

// A scripted client: it hands the server messages and keeps everything sent back.
class Client {
 public:
  // Both callbacks capture this, and the Server is a member, so the callbacks never outlive the
  // Client. Json::parse throws if the server ever writes invalid JSON.
  explicit Client(Settings settings = {})
      : server_(Outlet{[this](std::string_view message) { sent_.push_back(Json::parse(message)); },
                       [this](std::string_view line) { log_.emplace_back(line); }},
                settings) {
    settings_ = settings;
  }

  Server& server() { return server_; }
  std::vector<Json>& sent() { return sent_; }

  // Each call uses the next integer id and returns the matching response, or null if none was
  // sent.
  Json call(std::string_view method, Json params = Json::object()) {
    const int id = next_id_++;
    server_.handle(request(id, method, std::move(params)).dump());
    return answer(id);
  }
  void notify(std::string_view method, Json params = Json::object()) {
    server_.handle(notification(method, std::move(params)).dump());
  }
  Json answer(const Json& id) {
    for (const Json& message : sent_) {
      // Messages that carry a method are the server's own requests or notifications and are
      // skipped. A registerCapability request therefore cannot pass for a response with the same
      // id.
      if (message.contains("id") && message["id"] == id && !message.contains("method")) {
        return message;
      }
    }
    return nullptr;
  }

  Json initialize(const std::vector<std::string>& encodings = {}, Json options = Json::object()) {
    Json capabilities = Json::object();
    // With no offered encodings the capabilities have no general section, and the server settles
    // on UTF-16.
    if (!encodings.empty()) capabilities["general"]["positionEncodings"] = encodings;
    Json result = call("initialize", {{"processId", nullptr},
                                      {"capabilities", capabilities},
                                      {"initializationOptions", options}});
    notify("initialized");
    return result;
  }

  void open(const std::string& uri, std::string_view text, std::string language = "go") {
    notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", language}, {"version", 1}, {"text", text}}}});
  }

  void change(const std::string& uri, int version, Json changes) {
    notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}});
  }

  // The diagnostics last published for `uri`, once every pending delay has passed.
  Json diagnostics(const std::string& uri) {
    // A time an hour ahead is later than any debounce these tests set up, so every pending
    // document is published.
    server_.publish_due(Clock::now() + std::chrono::hours(1));
    for (const Json& message : sent_) {
      if (message.value("method", "") == "textDocument/publishDiagnostics") {
        // A later publication for a URI overwrites an earlier one. published_ survives the
        // clearing of sent_, so a URI keeps its last list across calls.
        published_[message["params"]["uri"].get<std::string>()] = message["params"]["diagnostics"];
      }
    }
    sent_.clear();
    // A URI that was never published gives null rather than an empty array.
    return published_.contains(uri) ? published_[uri] : Json();
  }

 private:
  Server server_;
  Settings settings_;
  std::vector<Json> sent_;
  std::map<std::string, Json> published_;
  std::vector<std::string> log_;
  int next_id_ = 1;
};

Json range(int l1, int c1, int l2, int c2) {
  return Json{{"start", {{"line", l1}, {"character", c1}}},
              {"end", {{"line", l2}, {"character", c2}}}};
}

int error_code(const Json& message) {
  return message["error"]["code"].get<int>();
}

TEST(ServerLifecycle, FollowsTheProtocolsOrder) {
  Client client;
  // The standard codes are checked: -32002 before initialize, -32600 for a second initialize and
  // for requests after shutdown, and -32601 for an unknown method.
  EXPECT_EQ(error_code(client.call("textDocument/hover")), -32002);
  const Json init = client.initialize();
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "marlox-lint-lsp");
  EXPECT_EQ(error_code(client.call("initialize", {{"capabilities", Json::object()}})), -32600);
  EXPECT_EQ(error_code(client.call("workspace/symbol")), -32601);
  EXPECT_TRUE(client.call("shutdown")["result"].is_null());
  EXPECT_EQ(error_code(client.call("textDocument/hover")), -32600);
  // shutdown alone does not stop the server. Only exit does, and then with status 0.
  EXPECT_FALSE(client.server().exited());
  client.notify("exit");
  EXPECT_TRUE(client.server().exited());
  EXPECT_EQ(client.server().exit_code(), 0);
}

TEST(ServerLifecycle, ExitWithoutShutdownOrEndOfInputFails) {
  Client exits;
  exits.initialize();
  exits.notify("exit");
  EXPECT_EQ(exits.server().exit_code(), 1);

  Client closes;
  closes.initialize();
  closes.call("shutdown");
  // Closing input after shutdown ends the server as exit would, with status 0.
  closes.server().input_closed();
  EXPECT_EQ(closes.server().exit_code(), 0);
}

TEST(ServerErrors, MalformedMessagesGetJsonRpcErrors) {
  Client client;
  client.initialize();
  struct Case {
    std::string body;
    int code;
    Json id;
  };
  // A parse error (-32700) and a body that is not a request object (-32600) get a null id when
  // none can be read, and an object id counts as unreadable. A hover whose textDocument lacks a
  // uri throws in its handler and comes back as -32602 with its id.
  const std::vector<Case> cases = {
      {"{not json", -32700, nullptr},
      {"[1,2]", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":7})", -32600, 7},
      {R"({"jsonrpc":"2.0","id":8,"method":3})", -32600, 8},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"textDocument":{}}})",
       -32602, 9},
  };
  for (const Case& c : cases) {
    client.sent().clear();
    client.server().handle(c.body);
    ASSERT_EQ(client.sent().size(), 1u) << c.body;
    EXPECT_EQ(error_code(client.sent()[0]), c.code) << c.body;
    EXPECT_EQ(client.sent()[0]["id"], c.id) << c.body;
  }
  // A notification with bad params is only logged.
  client.sent().clear();
  // A notification has no id, so its failing handler sends nothing and the server keeps running.
  client.notify("textDocument/didOpen", {{"textDocument", 3}});
  EXPECT_TRUE(client.sent().empty());
  EXPECT_FALSE(client.server().exited());
}

TEST(ServerErrors, CancelledRequestIsAnsweredAsCancelled) {
  Client client;
  client.initialize();
  client.sent().clear();
  // The cancellation arrives after request 41 in the same read yet still applies, because handle()
  // collects cancellations first. x.go was never opened, so 42 answers an empty array.
  client.server().handle(std::vector<std::string>{
      request(41, "textDocument/codeLens", {{"textDocument", {{"uri", "file:///x.go"}}}}).dump(),
      request(42, "textDocument/codeLens", {{"textDocument", {{"uri", "file:///x.go"}}}}).dump(),
      notification("$/cancelRequest", {{"id", 41}}).dump()});
  EXPECT_EQ(error_code(client.answer(41)), -32800);
  EXPECT_TRUE(client.answer(42)["result"].is_array());
  // A cancellation of a request already answered changes nothing.
  client.notify("$/cancelRequest", {{"id", 42}});
}

TEST(ServerDiagnostics, OnTheNameInEachEncoding) {
  Scratch scratch;
  scratch.write("marlox-lint.toml", "threshold = 3\n");
  scratch.write("p.go", kGo);
  struct Case {
    std::vector<std::string> offered;
    std::string chosen;
    int column;  // of `Busy` on line 5: after `/* é😀 */ func `
  };
  for (const Case& c : {Case{{}, "utf-16", 15}, Case{{"utf-8"}, "utf-8", 18},
                        Case{{"utf-32", "utf-16"}, "utf-32", 14}}) {
    Client client;
    EXPECT_EQ(client.initialize(c.offered)["result"]["capabilities"]["positionEncoding"], c.chosen);
    client.open(scratch.uri("p.go"), kGo);
    const Json diagnostics = client.diagnostics(scratch.uri("p.go"));
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    const Json& d = diagnostics[0];
    EXPECT_EQ(d["range"], range(5, c.column, 5, c.column + 4)) << c.chosen;
    EXPECT_EQ(d["message"], "cognitive complexity 6 is over the threshold 3");
    EXPECT_EQ(d["severity"], 1);
    EXPECT_EQ(d["source"], "marlox-lint");
    ASSERT_EQ(d["relatedInformation"].size(), 3u);
    EXPECT_EQ(d["relatedInformation"][1]["message"], "+2 loop (nesting 1)");
    EXPECT_EQ(d["relatedInformation"][1]["location"]["range"], range(7, 2, 7, 5));
  }
}

TEST(ServerDiagnostics, IncrementalEditsChangeThem) {
  Scratch scratch;
  scratch.write("marlox-lint.toml", "threshold = 3\n");
  Client client;
  client.initialize();
  const std::string uri = scratch.uri("p.go");
  client.open(uri, kGo);
  ASSERT_EQ(client.diagnostics(uri).size(), 1u);
  // "if a > b {" on line 8 becomes "if a > b && b > 1 {": one more increment.
  client.change(uri, 2, Json::array({{{"range", range(8, 11, 8, 11)}, {"text", " && b > 1"}}}));
  Json diagnostics = client.diagnostics(uri);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0]["message"], "cognitive complexity 7 is over the threshold 3");
  // Removing the loop's and the inner if's lines (7 to 11 up to the closing brace of the loop).
  client.change(uri, 3, Json::array({{{"range", range(7, 0, 12, 0)}, {"text", ""}}}));
  // Without the loop and the inner if, Busy keeps only its outer if and scores 1, under the
  // threshold of 3.
  EXPECT_EQ(client.diagnostics(uri), Json::array());
  // A full replacement.
  client.change(uri, 4, Json::array({{{"text", kGo}}}));
  EXPECT_EQ(client.diagnostics(uri).size(), 1u);
}

TEST(ServerDiagnostics, IncrementalParseAgreesWithAFreshOne) {
  Scratch scratch;
  Client client;
  // With minFraction 0 there is a lens on every unit, Simple included. No configuration file is
  // written, so the default threshold applies.
  client.initialize({"utf-8"}, {{"codeLens", {{"minFraction", 0}}}});
  const std::string uri = scratch.uri("p.go");
  client.open(uri, kGo);
  // Type a condition character by character into Simple, then delete one brace at a time.
  const std::string typed = "if x := 1; x > 0 { if x > 1 { return 2 } }\n";
  int version = 2;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    client.change(uri, version++,
                  Json::array({{{"range", range(2, 20 + int(i), 2, 20 + int(i))},
                                {"text", typed.substr(i, 1)}}}));
    // Reading diagnostics after each keystroke forces an analysis of every intermediate text.
    client.diagnostics(uri);
  }
  const Json edited = client.call("textDocument/codeLens", {{"textDocument", {{"uri", uri}}}});
  Client fresh;
  fresh.initialize({"utf-8"});
  std::string text(kGo);
  // find("{ return 1 }") + 2 is the same byte as column 20, so the fresh document holds the edited
  // text.
  text.insert(text.find("{ return 1 }") + 2, typed);
  fresh.open(uri, text);
  const Json expected = fresh.call("textDocument/codeLens", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(edited["result"], expected["result"]);
  // There are two lenses, for Simple and Busy. Simple now scores 3 from its two nested ifs, +1 and
  // +2.
  ASSERT_EQ(expected["result"].size(), 2u);
  EXPECT_EQ(expected["result"][0]["command"]["title"], "complexity 3");
}

TEST(ServerDiagnostics, BaselinesMarkersAndExcludes) {
  Scratch scratch;
  scratch.write("marlox-lint.toml", "threshold = 3\nexclude = [\"gen/**\"]\n");
  // The baseline scores are 6 for Busy in p.go, equal to its current score, and 5 in q.go, below
  // it.
  scratch.write(".marlox-lint-baseline.json",
                R"({"version": 1, "entries": {"p.go": {"Busy": 6}, "q.go": {"Busy": 5}}})");
  Client client;
  client.initialize();
  client.open(scratch.uri("p.go"), kGo);
  client.open(scratch.uri("q.go"), kGo);
  std::string unmarked(kGo);
  // This marker has no colon and no reason, so the server warns and still reports Busy.
  unmarked.replace(unmarked.find("// h"), 4, "// marlox-lint-ignore h");
  client.open(scratch.uri("r.go"), unmarked);
  client.open(scratch.uri("gen/x.go"), kGo);

  const Json accepted = client.diagnostics(scratch.uri("p.go"));
  ASSERT_EQ(accepted.size(), 1u);
  // A score equal to its baseline is only information, severity 3. Above the baseline it is an
  // error again.
  EXPECT_EQ(accepted[0]["severity"], 3);
  EXPECT_EQ(accepted[0]["message"],
            "cognitive complexity 6 is over the threshold 3, accepted by the baseline (6)");

  const Json worsened = client.diagnostics(scratch.uri("q.go"));
  ASSERT_EQ(worsened.size(), 1u);
  EXPECT_EQ(worsened[0]["severity"], 1);
  EXPECT_EQ(worsened[0]["message"],
            "cognitive complexity 6 is over the threshold 3 and above its baseline score 5");

  const Json marked = client.diagnostics(scratch.uri("r.go"));
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_EQ(marked[0]["severity"], 2);
  EXPECT_EQ(marked[0]["message"],
            "`marlox-lint-ignore` needs a reason, e.g. `// marlox-lint-ignore: why this has to "
            "stay complex` \u2014 ignoring it and reporting Busy");
  EXPECT_EQ(marked[1]["severity"], 1);

  // gen/x.go matches the exclude pattern, so nothing is reported.
  EXPECT_EQ(client.diagnostics(scratch.uri("gen/x.go")), Json::array());
}

// Markers that suppress nothing draw the run's warnings where the domain reports them: on
// the marked unit's name, or on the line of a marker that belongs to no unit; an error under
// a strict baseline, as they fail a run there. Other domains stay quiet.
TEST(ServerDiagnostics, UnusedMarkersWhereTheDomainReportsThem) {
  Scratch scratch;
  scratch.write("marlox-lint.toml",
                "report-unused-markers = true\ndomains = [\"strict\", \"quiet\"]\n");
  scratch.write("strict/marlox-lint.toml", "strict-baseline = true\n");
  scratch.write("quiet/marlox-lint.toml", "report-unused-markers = false\n");
  const std::string text =
      "package p\n\n// marlox-lint-ignore: kept flat\nfunc small(a bool) {\n\tif a {\n\t}\n}\n\n"
      "func other() {\n\t// marlox-lint-ignore: lost\n\tg()\n}\n";
  Client client;
  client.initialize({"utf-8"});
  struct Case {
    std::string file;
    int severity;
  };
  for (const Case& c : {Case{"p.go", 2}, Case{"strict/p.go", 1}}) {
    client.open(scratch.uri(c.file), text);
    const Json diagnostics = client.diagnostics(scratch.uri(c.file));
    ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["message"],
              "`marlox-lint-ignore` on small suppresses nothing: it scores 1, not over its "
              "threshold of 15");
    EXPECT_EQ(diagnostics[0]["range"], range(3, 5, 3, 10));
    EXPECT_EQ(diagnostics[1]["message"],
              "`marlox-lint-ignore` attaches to no unit and suppresses nothing");
    EXPECT_EQ(diagnostics[1]["range"], range(9, 1, 9, 28));
    for (const Json& diagnostic : diagnostics) {
      EXPECT_EQ(diagnostic["severity"], c.severity) << c.file;
      EXPECT_EQ(diagnostic["code"], "unused-marker");
    }
  }
  client.open(scratch.uri("quiet/p.go"), text);
  // The quiet domain's configuration turns report-unused-markers off.
  EXPECT_EQ(client.diagnostics(scratch.uri("quiet/p.go")), Json::array());
}

// Code the parser cannot read is an information diagnostic at the place a run names, on the
// incrementally parsed tree and in a Vue script block alike, unless the domain turns these
// warnings off.
TEST(ServerDiagnostics, UnreadableCodeIsInformationAtItsPlace) {
  Scratch scratch;
  scratch.write("marlox-lint.toml", "domains = [\"quiet\"]\n");
  scratch.write("quiet/marlox-lint.toml", "parse-warnings = false\n");
  Client client;
  client.initialize({"utf-8"});
  const std::string broken_go = "package p\n\nfunc f() {\n\tx := (1 +\n}\n";
  struct Case {
    std::string file, language, text;
    Json range;
  };
  for (const Case& c : {Case{"p.go", "go", broken_go, range(3, 1, 3, 2)},
                        Case{"c.vue", "vue", "<template/>\n<script>\nlet a = (1 +;\n</script>\n",
                             range(2, 6, 2, 7)}}) {
    client.open(scratch.uri(c.file), c.text, c.language);
    const Json diagnostics = client.diagnostics(scratch.uri(c.file));
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["severity"], 3) << c.file;
    EXPECT_EQ(diagnostics[0]["range"]["start"], c.range["start"]) << diagnostics.dump();
    EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("the parser could not read"),
              std::string::npos);
  }
  client.open(scratch.uri("quiet/p.go"), broken_go);
  EXPECT_EQ(client.diagnostics(scratch.uri("quiet/p.go")), Json::array());
}

TEST(ServerDiagnostics, ConfigurationChangeRelintsOpenDocuments) {
  Scratch scratch;
  scratch.write("marlox-lint.toml", "threshold = 3\n");
  Client client;
  client.initialize();
  const std::string uri = scratch.uri("p.go");
  client.open(uri, kGo);
  ASSERT_EQ(client.diagnostics(uri).size(), 1u);
  scratch.write("marlox-lint.toml", "threshold = 10\n");
  // A change to the watched configuration relints open documents, and threshold 10 clears the
  // warning.
  client.notify(
      "workspace/didChangeWatchedFiles",
      {{"changes", Json::array({{{"uri", scratch.uri("marlox-lint.toml")}, {"type", 2}}})}});
  EXPECT_EQ(client.diagnostics(uri), Json::array());
  scratch.write("marlox-lint.toml", "threshold = [\n");
  // Saving the now unreadable configuration relints through didSave, which reports an error that
  // names the file.
  client.notify("textDocument/didSave",
                {{"textDocument", {{"uri", scratch.uri("marlox-lint.toml")}}}});
  const Json broken = client.diagnostics(uri);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0]["severity"], 1);
  EXPECT_NE(broken[0]["message"].get<std::string>().find("marlox-lint.toml"), std::string::npos);
}

TEST(ServerFeatures, LensesHoverAndMarkerAction) {
  Scratch scratch;
  scratch.write("marlox-lint.toml", "threshold = 3\n");
  Client client;
  // A minFraction of 0.5 with threshold 3 gives lenses only for units scoring at least 1.5.
  client.initialize({}, {{"codeLens", {{"minFraction", 0.5}}}});
  const std::string uri = scratch.uri("p.go");
  client.open(uri, kGo);
  const Json doc{{"uri", uri}};

  const Json lenses = client.call("textDocument/codeLens", {{"textDocument", doc}})["result"];
  ASSERT_EQ(lenses.size(), 1u) << "Simple scores 0, under half the threshold";
  EXPECT_EQ(lenses[0]["command"]["title"], "complexity 6 > 3");

  const Json hover =
      client.call("textDocument/hover",
                  {{"textDocument", doc}, {"position", {{"line", 5}, {"character", 16}}}});
  const std::string text = hover["result"]["contents"]["value"];
  EXPECT_NE(text.find("`Busy`: cognitive complexity 6 (threshold 3)"), std::string::npos) << text;
  EXPECT_NE(text.find("+3  p.go:9:4  if (nesting 2)"), std::string::npos) << text;
  EXPECT_TRUE(
      client
          .call("textDocument/hover",
                {{"textDocument", doc}, {"position", {{"line", 0}, {"character", 0}}}})["result"]
          .is_null());

  const Json actions = client.call("textDocument/codeAction",
                                   {{"textDocument", doc},
                                    {"range", range(5, 0, 5, 0)},
                                    {"context", {{"diagnostics", Json::array()}}}})["result"];
  ASSERT_EQ(actions.size(), 1u);
  const Json edit = actions[0]["edit"]["changes"][uri][0];
  EXPECT_EQ(edit["range"], range(5, 0, 5, 0));
  EXPECT_EQ(edit["newText"], "// marlox-lint-ignore: explain why this has to stay complex\n");
  // Applying the action's edit as a client would puts the marker above Busy, and the next
  // publication is empty.
  client.change(uri, 2, Json::array({{{"range", edit["range"]}, {"text", edit["newText"]}}}));
  EXPECT_EQ(client.diagnostics(uri), Json::array());
}

// The marker goes where each language's rules take it: above decorators, annotations and
// the statement that binds a function, indented like the line below it.
TEST(ServerFeatures, MarkerActionFollowsEachLanguagesAnchors) {
  struct Case {
    std::string file;
    std::string text;
    std::string inserted;  // the line the action inserts
    int row;               // before this row
  };
  const std::vector<Case> cases = {
      {"a.py",
       "class C:\n    @staticmethod\n    def f(a):\n        if a:\n            if a:\n"
       "                if a:\n                    pass\n",
       "    # marlox-lint-ignore: explain why this has to stay complex\n", 1},
      {"A.java",
       "class A {\n  @Override\n  void f(int a) {\n    if (a > 0) { if (a > 1) { if (a > 2) {} } "
       "}\n"
       "  }\n}\n",
       "  // marlox-lint-ignore: explain why this has to stay complex\n", 1},
      {"a.ts", "export const f = (a: number) => {\n  if (a) { if (a) { if (a) {} } }\n};\n",
       "// marlox-lint-ignore: explain why this has to stay complex\n", 0},
      {"a.vue",
       "<template><p/></template>\n<script>\nfunction f(a) {\n  if (a) { if (a) { if (a) {} } "
       "}\n}\n"
       "</script>\n",
       "// marlox-lint-ignore: explain why this has to stay complex\n", 2},
  };
  Scratch scratch;
  scratch.write("marlox-lint.toml", "threshold = 3\n");
  for (const Case& c : cases) {
    Client client;
    client.initialize();
    const std::string uri = scratch.uri(c.file);
    // An empty language id leaves the choice to the file name.
    client.open(uri, c.text, "");
    ASSERT_EQ(client.diagnostics(uri).size(), 1u) << c.file;
    const Json actions = client.call("textDocument/codeAction",
                                     {{"textDocument", {{"uri", uri}}},
                                      {"range", range(0, 0, 9, 0)},
                                      {"context", {{"diagnostics", Json::array()}}}})["result"];
    ASSERT_EQ(actions.size(), 1u) << c.file;
    const Json edit = actions[0]["edit"]["changes"][uri][0];
    EXPECT_EQ(edit["newText"], c.inserted) << c.file;
    EXPECT_EQ(edit["range"], range(c.row, 0, c.row, 0)) << c.file;
  }
}

}  // namespace
}  // namespace marlox::lsp
