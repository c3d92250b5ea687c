/*
 * Declares the GitHub-format writer: breaches as error annotations, then the given lines. It
 * returns the first write error, or an empty code.
 */
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "marlox-engine/baseline.h"
#include "marlox-engine/finding.h"
#include "marlox-engine/workspace.h"
#include "marlox-lint/args.h"

namespace marlox {

std::error_code write_github_report(const std::vector<Located>& findings, const Args& args,
                                    const Workspace& workspace, const BaselineMap& baselines,
                                    const std::vector<std::string>& annotations);

}  // namespace marlox
