#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "marlox-core/unit.h"
#include "marlox-engine/scan.h"
#include "marlox-engine/verdict.h"
#include "marlox-lsp/document.h"
#include "marlox-lsp/workspaces.h"

namespace marlox::lsp {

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

// A unit with the run's verdict on it.
struct JudgedUnit : Judged {
  Located finding;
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
