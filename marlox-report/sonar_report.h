#pragma once

#include "marlox-report/report.h"

namespace marlox {

// SonarQube's generic external issues (the format with `rules` and `issues` that
// sonar.externalIssuesReportPaths imports): a rule per language for the breaches, with the
// increments of --explain as secondary locations; a rule for the other units of --all, and
// rules for loose baseline entries, unused markers and the run's warnings about a place.
const ReportFormat& sonar_format();

}  // namespace marlox
