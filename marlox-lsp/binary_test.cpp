// The built server as a process: framing on real pipes and the exit status.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "marlox-base/scratch_testing.h"
#include "marlox-lsp/framing.h"
#include "marlox-lsp/jsonrpc.h"

namespace marlox::lsp {
namespace {

// The exit code, or -1 when the server did not exit normally, and everything it wrote to standard
// output.
struct ServerRun {
  int status = -1;
  std::string out;
};

// Runs the server with `input` on its standard input.
ServerRun run_server(const std::string& input) {
  // The input goes through a scratch file and a shell redirect, and stderr is discarded so only
  // protocol frames are captured. Reading to the end of the pipe and then calling pclose waits for
  // the process to finish.
  const std::filesystem::path scratch = testing::scratch_directory("marlox-lsp-input");
  const std::filesystem::path path = scratch / "input";
  std::ofstream(path, std::ios::binary) << input;
  ServerRun run;
  const std::string command =
      std::string("'") + MARLOX_LSP_BINARY + "' < '" + path.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove_all(scratch);
  return run;
}

std::string message(const Json& json) {
  return frame(json.dump());
}

// The handshake every case starts with. Its reply is always the first answer.
const std::string kInitialize =
    message(request(1, "initialize", {{"capabilities", Json::object()}})) +
    message(notification("initialized", Json::object()));

TEST(ServerProcess, ExitStatusFollowsShutdown) {
  struct Case {
    std::string name;
    std::string input;
    int status;
  };
  // Status 0 appears only where shutdown came first, whether exit or end of input then stops the
  // server. Without shutdown, the status is 1.
  const Case cases[] = {
      {"shutdown then exit",
       kInitialize + message(request(2, "shutdown", nullptr)) +
           message(notification("exit", nullptr)),
       0},
      {"exit alone", kInitialize + message(notification("exit", nullptr)), 1},
      {"end of input", kInitialize, 1},
      {"shutdown then end of input", kInitialize + message(request(2, "shutdown", nullptr)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(run_server(c.input).status, c.status) << c.name;
}

TEST(ServerProcess, AnswersEveryReadableMessageAroundBrokenOnes) {
  const ServerRun run =
      run_server(kInitialize + "Content-Length: x\r\n\r\n" + frame("{oops") +
                 message(request(2, "nothing/here", nullptr)) +
                 message(request(3, "shutdown", nullptr)) + message(notification("exit", nullptr)));
  EXPECT_EQ(run.status, 0);
  FrameReader reader;
  reader.feed(run.out);
  std::vector<Json> answers;
  while (auto frame_read = reader.next()) {
    answers.push_back(Json::parse(std::get<std::string>(*frame_read)));
  }
  // initialize's reply, then -32600 (invalid request) for the non-numeric Content-Length, -32700
  // (parse error) for "{oops", -32601 (method not found) for nothing/here, then shutdown's reply.
  // exit, a notification, gets none.
  ASSERT_EQ(answers.size(), 5u) << run.out;
  EXPECT_EQ(answers[0]["id"], 1);
  EXPECT_EQ(answers[1]["error"]["code"], -32600);
  EXPECT_EQ(answers[2]["error"]["code"], -32700);
  EXPECT_EQ(answers[3]["error"]["code"], -32601);
  EXPECT_EQ(answers[4]["id"], 3);
}

}  // namespace
}  // namespace marlox::lsp
