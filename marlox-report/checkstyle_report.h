#pragma once

#include "marlox-report/report.h"

namespace marlox {

// Checkstyle's XML report, as the Jenkins warnings plug-in, TeamCity and reviewdog read it:
// the breaches (with --all every unit) grouped by file, then the loose baseline entries, the
// unused markers and the run's warnings about a file.
const ReportFormat& checkstyle_format();

}  // namespace marlox
