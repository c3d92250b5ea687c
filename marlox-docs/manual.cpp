#include "marlox-docs/manual.h"

#include <cctype>

namespace marlox {
namespace {

// One character of text in roff.
void append_escaped(std::string& out, char c) {
  if (c == '\\') {
    out += "\\e";
  } else if (c == '-') {
    out += "\\-";
  } else {
    out += c;
  }
}

// Text lines of at most 79 bytes, broken between words; a line that roff would take for
// a request (a leading dot or quote) is protected.
std::string wrapped(std::string_view text) {
  constexpr std::size_t kWidth = 79;
  std::string out;
  std::string line;
  auto flush = [&] {
    if (!line.empty() && (line.front() == '.' || line.front() == '\'')) line.insert(0, "\\&");
    out += line + "\n";
    line.clear();
  };
  std::size_t start = 0;
  for (;;) {
    auto space = text.find(' ', start);
    std::string_view word = text.substr(start, space - start);
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) flush();
    if (!line.empty()) line += ' ';
    line += word;
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  flush();
  return out;
}

std::string upper(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string option_names(const OptionEntry& option) {
  std::string out;
  for (const std::string& name : option.short_names) {
    if (!out.empty()) out += ", ";
    out += "\\fB" + roff_text("-" + name) + "\\fR";
  }
  for (const std::string& name : option.long_names) {
    if (!out.empty()) out += ", ";
    out += "\\fB" + roff_text("--" + name) + "\\fR";
  }
  if (option.positional) return "\\fI" + roff_text(option.value_name) + "\\fR ...";
  if (!option.value_name.empty()) out += " \\fI" + roff_text(option.value_name) + "\\fR";
  return out;
}

std::string listed_values(const OptionEntry& option) {
  std::string out;
  for (std::size_t i = 0; i < option.values.size(); ++i) {
    if (i > 0) out += i + 1 == option.values.size() ? " or " : ", ";
    out += "\\fB" + roff_text(option.values[i]) + "\\fR";
  }
  return out;
}

std::string option_paragraph(const OptionEntry& option) {
  std::string text = roff_text(option.description) + ".";
  if (!option.values.empty()) {
    text += " " + roff_text(option.value_name) + " is " + listed_values(option) + ".";
  }
  if (!option.default_value.empty()) {
    text += " Default: \\fB" + roff_text(option.default_value) + "\\fR.";
  }
  if (option.repeatable) text += " May be given more than once.";
  return ".TP\n" + option_names(option) + "\n" + wrapped(text);
}

std::string synopsis(const CommandTable& table) {
  std::string out = ".SH SYNOPSIS\n.B " + roff_text(table.name) + "\n[\\fIOPTIONS\\fR]";
  for (const OptionEntry& option : table.options) {
    if (option.positional) out += " [\\fI" + roff_text(option.value_name) + "\\fR ...]";
  }
  return out + "\n";
}

std::string description(std::string_view languages) {
  return ".SH DESCRIPTION\n.B marlox-lint\n" +
         wrapped(roff_text("scores every function, method and function literal of " +
                           std::string(languages) +
                           " files by how hard its control flow is to follow, and reports the "
                           "units whose score is over a threshold (15 unless configured)."));
}

constexpr std::string_view kScanning =
    R"(Directories are scanned recursively; hidden entries and files ignored by
.I .gitignore
or
.I .ignore
are skipped.
Without paths it scans the current directory.
.PP
Existing complexity is accepted by a marker comment
\fBmarlox\-lint\-ignore:\fR \fIreason\fR above a unit, or by a baseline file that
records today's scores, so that only new or worsened units fail a run.
)";

constexpr std::string_view kRest = R"(.SH EXIT STATUS
.TP
.B 0
No unit breaches its threshold or its baseline (also after
\fB\-\-write\-baseline\fR, \fB\-\-help\fR and \fB\-\-version\fR).
.TP
.B 1
Some unit breaches, a strict baseline has loose entries, or the run failed.
.TP
.B 2
The command line is wrong.
.SH ENVIRONMENT
.TP
.B GITHUB_WORKSPACE
Paths of the \fBgithub\fR format are made relative to this directory.
.TP
.B NO_COLOR
When set and not empty, the text report is not coloured on a terminal
(\fB\-\-color always\fR still colours it).
.SH FILES
.TP
.I marlox\-lint.toml
The workspace configuration: thresholds, excludes, baselines and domains.
It is looked for in the directory of the first scanned path (or of
\fB\-\-config\fR) and its ancestors.
.TP
.I .marlox\-lint\-baseline.json
A domain's baseline: the accepted scores of its units.
.SH EXAMPLES
Scan the current directory and fail on units scored over 15:
.PP
.RS
.B marlox\-lint
.RE
.PP
Record today's findings so that later runs fail only on regressions:
.PP
.RS
.B marlox\-lint \-\-write\-baseline
.RE
.PP
Report every unit as JSON:
.PP
.RS
.B marlox\-lint \-\-all \-\-format json src
.RE
)";

}  // namespace

std::string roff_text(std::string_view text) {
  std::string out;
  bool in_code = false;
  for (char c : text) {
    if (c == '`') {
      out += in_code ? "\\fR" : "\\fB";
      in_code = !in_code;
      continue;
    }
    append_escaped(out, c);
  }
  if (in_code) out += "\\fR";
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string manual_page(const CommandTable& table, const ManualInfo& info) {
  std::string out;
  out += ".\\\" Generated by marlox-docs from the command line's option table; do not edit.\n";
  out += ".TH " + upper(roff_text(table.name)) + " 1 " + info.date + " \"" + roff_text(table.name) +
         " " + info.version + "\" \"User Commands\"\n";
  std::string summary = table.description;
  if (!summary.empty())
    summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
  out += ".SH NAME\n" + wrapped(roff_text(table.name) + " \\- " + roff_text(summary));
  out += synopsis(table);
  out += description(info.languages);
  out += kScanning;
  out += ".SH OPTIONS\n";
  for (const OptionEntry& option : table.options) out += option_paragraph(option);
  out += kRest;
  return out;
}

}  // namespace marlox
