#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "marlox-core/descriptor.h"
#include "marlox-core/parse.h"
#include "marlox-core/score_memo.h"
#include "marlox-lsp/position.h"

namespace marlox::lsp {

struct Range {
  Position start;
  Position end;

  bool operator==(const Range&) const = default;
};

// One entry of `contentChanges`: a replacement of `range`, or of the whole text without one.
struct Change {
  std::optional<Range> range;
  std::string text;
};

// An open document: its text, the index of its lines and, for a language parsed as one
// whole text, its syntax tree, kept in step with every edit so that the next parse only
// redoes the parts that changed.
class Document {
 public:
  Document(std::string uri, std::optional<std::filesystem::path> path,
           const LanguageDescriptor& language, std::int64_t version, std::string text);

  const std::string& uri() const { return uri_; }
  const std::optional<std::filesystem::path>& path() const { return path_; }  // file URIs only
  const LanguageDescriptor& language() const { return *language_; }
  std::int64_t version() const { return version_; }
  const std::string& text() const { return text_; }
  const LineIndex& lines() const { return lines_; }
  // Counts up on every change, so that a result computed from the text can be matched to it.
  std::uint64_t revision() const { return revision_; }

  void change(const Change& change, Encoding encoding);
  void set_version(std::int64_t version) { version_ = version; }

  // The syntax tree of the current text, parsed again after edits with the previous tree;
  // nothing when the parser gave none or ran over its time budget. Only for languages that
  // need no extraction (see `whole_text`).
  const TSTree* tree(TSParser* parser);
  // Whether the language parses the whole text as one tree (all but Vue, whose script
  // blocks are extracted and parsed afresh on each analysis).
  bool whole_text() const { return whole_text_; }
  // The unit scores of the last analysis of the tree, kept in step with its edits.
  ScoreMemo& memo() { return memo_; }

 private:
  void replace(std::size_t start, std::size_t end, std::string_view text);
  // Tells the memo where `parsed` differs from the edited tree it was parsed from.
  void forget_changed(const TSTree* parsed);

  std::string uri_;
  std::optional<std::filesystem::path> path_;
  const LanguageDescriptor* language_;
  std::int64_t version_;
  std::string text_;
  LineIndex lines_;
  std::uint64_t revision_ = 0;
  bool whole_text_;
  Tree tree_;
  ScoreMemo memo_;
  bool stale_ = true;      // the tree has been edited but not parsed again
  bool repaired_ = false;  // the tree is of the text with its gaps blanked
};

}  // namespace marlox::lsp
