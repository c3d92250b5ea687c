#pragma once

#include "marlox-report/report.h"

namespace marlox {

// The JSON report: the thresholds of the reported domain, the number of breaches, the
// breaches (with --all, every unit), the loose baseline entries and, where a domain reports
// them, the unused markers; pretty-printed with two-space indentation.
const ReportFormat& json_format();

}  // namespace marlox
