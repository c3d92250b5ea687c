/*
 * Keeps an open document's text, line index and tree-sitter tree in step as edits arrive. change
 * turns a protocol range into byte offsets. replace tells the tree and the score memo about the
 * edit before splicing the text, then marks the tree stale. tree parses again only when asked,
 * using the edited tree as a base unless the last tree was repaired, and tells the memo which
 * ranges the parser found changed. A change without a range drops both tree and memo.
 */
#include "marlox-lsp/document.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "marlox-core/repair.h"

namespace marlox::lsp {

namespace {

// Where `text` ends when it is inserted at `start`: tree-sitter rows and byte columns.
TSPoint end_point(TSPoint start, std::string_view text) {
  const std::size_t last_break = text.rfind('\n');
  if (last_break == std::string_view::npos) {
    return TSPoint{start.row, start.column + static_cast<std::uint32_t>(text.size())};
  }
  const auto rows = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  return TSPoint{start.row + rows, static_cast<std::uint32_t>(text.size() - last_break - 1)};
}

TSPoint point_of(const LineIndex& lines, std::size_t offset) {
  const std::uint32_t row = lines.line_of(offset);
  return TSPoint{row, static_cast<std::uint32_t>(offset - lines.line_start(row))};
}

}  // namespace

Document::Document(std::string uri, std::optional<std::filesystem::path> path,
                   const LanguageDescriptor& language, std::int64_t version, std::string text)
    : uri_(std::move(uri)),
      path_(std::move(path)),
      language_(&language),
      version_(version),
      text_(std::move(text)),
      lines_(text_),
      whole_text_(!language.extract("").has_value()) {}

void Document::change(const Change& change, Encoding encoding) {
  ++revision_;
  // A whole-text change has no edit to describe to the old tree, so the next parse starts without
  // a base. The revision still counts up.
  if (!change.range) {
    text_ = change.text;
    lines_ = LineIndex(text_);
    tree_.reset();
    memo_.clear();
    stale_ = true;
    return;
  }
  std::size_t start = lines_.offset(text_, change.range->start, encoding);
  std::size_t end = lines_.offset(text_, change.range->end, encoding);
  // Swapping lets a reversed range still name a valid stretch to replace.
  if (end < start) std::swap(start, end);
  replace(start, end, change.text);
}

void Document::replace(std::size_t start, std::size_t end, std::string_view text) {
  // This must run before text_.replace, because point_of reads lines_ of the text before the edit.
  if (tree_) {
    const TSPoint start_point = point_of(lines_, start);
    const TSInputEdit edit{
        static_cast<std::uint32_t>(start),
        static_cast<std::uint32_t>(end),
        static_cast<std::uint32_t>(start + text.size()),
        start_point,
        point_of(lines_, end),
        end_point(start_point, text),
    };
    ts_tree_edit(tree_.get(), &edit);
    memo_.edit(edit);
  }
  text_.replace(start, end - start, text);
  lines_ = LineIndex(text_);
  stale_ = true;
}

const TSTree* Document::tree(TSParser* parser) {
  if (!stale_) return tree_.get();
  stale_ = false;
  // Tree-sitter byte offsets are 32-bit. Since stale_ is already false, later calls return null
  // until the next edit.
  if (text_.size() > std::numeric_limits<std::uint32_t>::max()) {
    tree_.reset();
    memo_.clear();
    return nullptr;
  }
  ts_parser_set_included_ranges(parser, nullptr, 0);
  const auto budget = parse_budget(text_.size());
  // A repaired tree was read from a blanked text, so it is no base for reading edits of the
  // real one.
  const TSTree* old = repaired_ ? nullptr : tree_.get();
  Parsed parsed = repair_parsed(parser, reparse_within(parser, old, text_, budget), text_,
                                language_->compiled(), budget);
  // When either the old tree or the new one came from blanked text, their changed ranges do not
  // describe the real edits, so the memo is cleared.
  if (repaired_ || parsed.repaired) {
    memo_.clear();
  } else {
    forget_changed(parsed.tree.get());
  }
  repaired_ = parsed.repaired;
  tree_ = std::move(parsed.tree);
  return tree_.get();
}

void Document::forget_changed(const TSTree* parsed) {
  // Without both trees there is nothing to compare, so every memoized score is dropped.
  if (!tree_ || !parsed) {
    memo_.clear();
    return;
  }
  std::uint32_t count = 0;
  // Compares the edited old tree with the new one. The array comes from tree-sitter's allocator
  // and is freed here after the memo has used it.
  TSRange* changed = ts_tree_get_changed_ranges(tree_.get(), parsed, &count);
  memo_.reparsed(std::span<const TSRange>(changed, count));
  std::free(changed);
}

}  // namespace marlox::lsp
