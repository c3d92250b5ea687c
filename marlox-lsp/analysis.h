#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "marlox-core/unit.h"
#include "marlox-engine/scan.h"
#include "marlox-lsp/document.h"
#include "marlox-lsp/workspaces.h"

namespace marlox::lsp {

// What the linter's run would make of a unit.
enum class Verdict : std::uint8_t {
  Under,       // not over its threshold
  Suppressed,  // over it, but accepted by a marker with a reason
  Over,        // over it: a breach
  Accepted,    // over it, and its baseline records this score or a higher one
  Worsened,    // over it, and above the score its baseline records: a breach
};

// A message about one place of a document: 1-based line, 1-based byte column.
struct PlacedNote {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string message;
};

// A marker comment that suppresses nothing, as a run warns about it where the domain
// reports such markers.
struct UnusedNote {
  std::optional<std::size_t> unit;  // the index of the marked unit; else the comment's line
  std::uint32_t line = 0;           // 1-based
  std::string message;
  bool strict = false;  // the domain's baseline is strict: a run fails on it
};

struct JudgedUnit {
  Located finding;
  std::uint32_t threshold = 0;
  std::optional<std::uint32_t> recorded;  // the applicable baseline's score for the unit
  Verdict verdict = Verdict::Under;
};

// The units of one document at one revision, judged as a run from its workspace would.
struct Analysis {
  std::uint64_t revision = 0;
  std::vector<JudgedUnit> units;  // in document order, then "<toplevel>"
  // Errors that keep the document from being judged in full (its configuration, its
  // baselines), each "{path}: {message}".
  std::vector<std::string> errors;
  // Warnings about the document itself, as a run prints them ("{display}: {message}").
  std::vector<std::string> warnings;
  // Where the parser could not read the text (the first place of each parse, with the
  // warning a run prints), unless the domain keeps these warnings quiet.
  std::vector<PlacedNote> parse_errors;
  std::vector<UnusedNote> unused_markers;
};

// Scores the document on its own tree (parsed again incrementally after edits) and
// judges every unit. An excluded or generated document has no units.
Analysis analyze_document(Document& document, Parsers& parsers, Workspaces& workspaces);

// Scores `text` as a file of `document`'s language, parsed afresh: for trying out an edit
// without touching the document.
std::vector<Unit> score_text(const Document& document, Parsers& parsers, std::string_view text);

}  // namespace marlox::lsp
