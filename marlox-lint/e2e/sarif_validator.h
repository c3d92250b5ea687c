#pragma once

// Validates SARIF logs with the pinned SARIF Multitool (tools/sarif-validator, installed
// by scripts/setup.sh): the 2.1.0 schema and the Multitool's own rules. Used by the
// end-to-end tests only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace marlox::e2e {

inline fs::path sarif_multitool() {
  return source_dir() / "tools/sarif-validator/node_modules/@microsoft/sarif-multitool-linux" /
         "Sarif.Multitool";
}

// Whether a finding of the validator is one this project accepts: the tool has no web
// page to name as its information URI.
inline bool accepted_finding(const nlohmann::json& result) {
  return result.value("ruleId", "") == "SARIF2005" &&
         result["message"].value("id", "") == "Warning_ProvideToolnformationUri";
}

// Every error and warning of the validator about `files` fails the test; notes (advice
// such as code snippets or version control details) do not. Each file must have been
// analysed, which the validator's notes about it show.
inline void expect_valid_sarif(const std::vector<fs::path>& files) {
  const fs::path tool = sarif_multitool();
  ASSERT_TRUE(fs::exists(tool)) << tool << " is missing: run scripts/setup.sh";
  ScratchDir out;
  const fs::path report = out.root() / "validation.sarif";
  // The validator is a .NET program; invariant globalization spares it the ICU library,
  // which a fresh machine need not have.
  std::string command = "DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 " + shell_quoted(tool.string()) +
                        " validate --level \"Error;Warning;Note\"" + " --log ForceOverwrite -o " +
                        shell_quoted(report.string());
  for (const fs::path& file : files) command += " " + shell_quoted(file.string());
  command += " > " + shell_quoted((out.root() / "console.txt").string()) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << *out.read("console.txt");

  const nlohmann::json validation = nlohmann::json::parse(*out.read("validation.sarif"));
  const nlohmann::json& run = validation["runs"][0];
  EXPECT_TRUE(run["invocations"][0].value("executionSuccessful", false)) << run["invocations"];
  std::set<std::string> analysed;
  for (const nlohmann::json& result : run["results"]) {
    for (const nlohmann::json& location : result.value("locations", nlohmann::json::array())) {
      analysed.insert(location["physicalLocation"]["artifactLocation"].value("uri", ""));
    }
    const std::string level = result.value("level", "warning");
    if ((level == "error" || level == "warning") && !accepted_finding(result)) {
      ADD_FAILURE() << result.dump(2);
    }
  }
  for (const fs::path& file : files) {
    EXPECT_TRUE(analysed.contains("file://" + file.string())) << file << " was not analysed";
  }
}

}  // namespace marlox::e2e
