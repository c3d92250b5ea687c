#pragma once

// Reads the reports of the CI formats with real readers, installed by scripts/setup.sh:
// JUnit with junitparser (Debian's python3-junitparser) and xunit-viewer
// (tools/junit-viewer), Checkstyle against the schema of tools/checkstyle-schema with
// xmllint (libxml2-utils), Azure Pipelines logging commands with the command parser of the
// Azure Pipelines Task SDK (tools/azure-task-lib). Each reader prints what it read as JSON.
// Used by the end-to-end tests only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness.h"

namespace marlox::e2e {

struct Reading {
  int status = -1;  // the reader's exit status
  nlohmann::json read;
  std::string err;
};

// Runs `argv` on `document` (written to a scratch file, appended as the last argument).
inline Reading read_with(const std::vector<std::string>& argv, std::string_view document) {
  ScratchDir scratch;
  scratch.write("document", document);
  std::string command;
  for (const std::string& arg : argv) command += shell_quoted(arg) + " ";
  command += shell_quoted((scratch.root() / "document").string()) + " > " +
             shell_quoted((scratch.root() / "out").string()) + " 2> " +
             shell_quoted((scratch.root() / "err").string());
  const int status = std::system(command.c_str());
  Reading reading;
  reading.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  reading.err = scratch.read("err").value_or("");
  const std::string out = scratch.read("out").value_or("");
  reading.read = nlohmann::json::parse(out, nullptr, false);
  return reading;
}

// Debian's interpreter, which python3-junitparser is installed for.
inline constexpr const char* kDebianPython = "/usr/bin/python3";

// Fails the test when a reader is missing: scripts/setup.sh installs every one.
inline void expect_installed(const fs::path& path) {
  ASSERT_TRUE(fs::exists(path)) << path << " is missing: run scripts/setup.sh";
}

inline Reading read_junit_with_junitparser(std::string_view report) {
  return read_with({kDebianPython, (source_dir() / "tools/junit-parser/read_junit.py").string()},
                   report);
}

inline Reading read_junit_with_xunit_viewer(std::string_view report) {
  const fs::path tools = source_dir() / "tools/junit-viewer";
  expect_installed(tools / "node_modules/xunit-viewer");
  return read_with({"node", (tools / "read.mjs").string()}, report);
}

inline Reading read_checkstyle(std::string_view report) {
  return read_with(
      {kDebianPython, (source_dir() / "tools/checkstyle-schema/read_checkstyle.py").string()},
      report);
}

inline Reading read_azure_log(std::string_view log) {
  const fs::path tools = source_dir() / "tools/azure-task-lib";
  expect_installed(tools / "node_modules/azure-pipelines-task-lib");
  return read_with({"node", (tools / "read.js").string()}, log);
}

// The cases of a junitparser reading as "<suite> | <classname> | <name> | <result>".
inline std::vector<std::string> junit_cases(const nlohmann::json& read) {
  std::vector<std::string> cases;
  for (const nlohmann::json& suite : read["suites"]) {
    for (const nlohmann::json& test : suite["cases"]) {
      cases.push_back(suite["name"].get<std::string>() + " | " +
                      test["classname"].get<std::string>() + " | " +
                      test["name"].get<std::string>() + " | " + test["result"].get<std::string>());
    }
  }
  return cases;
}

// The tests of an xunit-viewer reading in the same form.
inline std::vector<std::string> viewer_tests(const nlohmann::json& read) {
  std::vector<std::string> tests;
  for (const nlohmann::json& suite : read) {
    for (const nlohmann::json& test : suite["tests"]) {
      tests.push_back(suite["name"].get<std::string>() + " | " +
                      test["classname"].get<std::string>() + " | " +
                      test["name"].get<std::string>() + " | " + test["status"].get<std::string>());
    }
  }
  return tests;
}

}  // namespace marlox::e2e
