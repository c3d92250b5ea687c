#pragma once

#include "marlox-report/report.h"

namespace marlox {

// JUnit XML for CI test dashboards: every unit of the run is a test case, whatever --all
// says, in one test suite per file: a breach fails, a unit that a marker or a baseline
// accepts is skipped with the reason, a unit within its threshold passes. A last suite,
// "marlox-lint", holds the loose baseline entries and unused markers (failing under a strict
// baseline, else skipped) and the run's warnings.
const ReportFormat& junit_format();

}  // namespace marlox
