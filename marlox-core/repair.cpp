/*
 * Repairs a parse by blanking source words that a language's grammar cannot read, then parsing the
 * blanked text again. Each RepairGap of the spec names a node kind and a GapPlace. find_gaps walks
 * the first tree and, for each named node of a wanted kind, collects Blank byte ranges by that
 * place: modifier words at the start of list items, the word after a node's first child, or a
 * whole node followed by given text. blank_out turns those bytes into spaces. repair_parsed keeps
 * the second tree only when it has fewer error places, or when neither tree has any.
 */
#include "marlox-core/repair.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "marlox-core/parse_errors.h"

namespace marlox {
namespace {

bool is_space(char c) {
  // Only ASCII white space; bytes of multi-byte characters count as word bytes instead.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Letters, digits, `_`, `$` and every byte of a multi-byte UTF-8 character.
bool is_word_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || c == '_' || c == '$';
}

bool contains(NameList names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The text from a byte offset on, read one step at a time.
class TextAt {
 public:
  TextAt(std::string_view source, std::uint32_t at) : source_(source), at_(at) {}

  std::uint32_t at() const { return at_; }

  void skip_spaces() {
    while (at_ < source_.size() && is_space(source_[at_])) ++at_;
  }

  // The word at the current offset (empty when none starts there), stepping over it.
  std::string_view take_word() {
    const std::uint32_t start = at_;
    while (at_ < source_.size() && is_word_byte(source_[at_])) ++at_;
    return source_.substr(start, at_ - start);
  }

  bool starts_with(std::string_view text) const {
    // Clamping the offset gives an empty rest past the end, which starts with no non-empty text.
    return source_.substr(std::min<std::size_t>(at_, source_.size())).starts_with(text);
  }

 private:
  std::string_view source_;
  std::uint32_t at_;
};

// The blanks of one item of an ItemModifiers gap, which starts at `at`.
void item_modifiers(const RepairGap& gap, std::string_view source, std::uint32_t at,
                    std::vector<Blank>& blanks) {
  TextAt text(source, at);
  std::vector<Blank> run;
  // Collects consecutive words from gap.words into run until some other word, or no word at all,
  // ends it.
  for (;;) {
    text.skip_spaces();
    const std::uint32_t start = text.at();
    const std::string_view word = text.take_word();
    if (!word.empty() && contains(gap.words, word)) {
      run.push_back(Blank{start, text.at()});
      continue;
    }
    const bool named = !word.empty() && !contains(gap.not_names, word);
    // When the words are not followed by a name, the last one is the item's own name and stays.
    // With words {"mod"}, "mod x" blanks "mod", while "mod)" blanks nothing.
    if (!named && !run.empty()) run.pop_back();
    blanks.insert(blanks.end(), run.begin(), run.end());
    return;
  }
}

// Items start after the node's opening token and after each "," among its children; the
// comments that follow either are stepped over.
void list_item_modifiers(TSNode node, const RepairGap& gap, std::string_view source,
                         std::vector<Blank>& blanks) {
  const std::uint32_t count = ts_node_child_count(node);
  bool at_item_start = false;
  std::uint32_t item_start = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_child(node, i);
    // The opening token is an unnamed first child, such as "(".
    const bool opens = i == 0 && !ts_node_is_named(child);
    const bool separates = !ts_node_is_named(child) && std::string_view(ts_node_type(child)) == ",";
    // Comments right after an item start move item_start past them. ERROR extras are not treated
    // as comments.
    const bool comment = ts_node_is_extra(child) && !ts_node_is_error(child);
    if (opens || separates || (at_item_start && comment)) {
      at_item_start = true;
      item_start = ts_node_end_byte(child);
    } else if (at_item_start) {
      item_modifiers(gap, source, item_start, blanks);
      at_item_start = false;
    }
  }
}

void second_word(TSNode node, const RepairGap& gap, std::string_view source,
                 std::vector<Blank>& blanks) {
  if (ts_node_child_count(node) == 0) return;
  // Scans from the end of the first child. With words {"mod"} and next "{", the text "a mod {"
  // blanks "mod" only because "{" follows it.
  TextAt text(source, ts_node_end_byte(ts_node_child(node, 0)));
  text.skip_spaces();
  const std::uint32_t start = text.at();
  const std::string_view word = text.take_word();
  const std::uint32_t end = text.at();
  text.skip_spaces();
  if (contains(gap.words, word) && text.starts_with(gap.next)) blanks.push_back(Blank{start, end});
}

void whole_node(TSNode node, const RepairGap& gap, std::string_view source,
                std::vector<Blank>& blanks) {
  // A node that holds an error is never blanked whole.
  if (ts_node_has_error(node)) return;
  TextAt text(source, ts_node_end_byte(node));
  text.skip_spaces();
  if (text.starts_with(gap.next)) {
    blanks.push_back(Blank{ts_node_start_byte(node), ts_node_end_byte(node)});
  }
}

void gap_blanks(TSNode node, const RepairGap& gap, std::string_view source,
                std::vector<Blank>& blanks) {
  switch (gap.place) {
    case GapPlace::ItemModifiers:
      list_item_modifiers(node, gap, source, blanks);
      return;
    case GapPlace::SecondWord:
      second_word(node, gap, source, blanks);
      return;
    case GapPlace::WholeNode:
      whole_node(node, gap, source, blanks);
      return;
  }
}

// The gaps looked for in this tree, by index into the language's table.
std::vector<std::size_t> wanted_gaps(const CompiledLanguage& compiled, std::string_view source,
                                     bool with_errors) {
  std::vector<std::size_t> wanted;
  const std::span<const RepairGap> gaps = compiled.spec->gaps;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    const std::string_view hint = gaps[i].silent_hint;
    // A silent hint found in the source lets a tree without errors be repaired too.
    const bool hinted = !hint.empty() && source.find(hint) != std::string_view::npos;
    // A gap whose compiled kind is 0 is never looked for.
    if (compiled.gap_kinds[i] != 0 && (with_errors || hinted)) wanted.push_back(i);
  }
  return wanted;
}

// Every node below `root` in document order, without recursion.
template <typename Visit>
void each_node(TSNode root, Visit visit) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (;;) {
    visit(ts_tree_cursor_current_node(&cursor));
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    // After a leaf, climbs until a sibling is found. Reaching the root ends the walk, and the
    // cursor is deleted only on that path.
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        ts_tree_cursor_delete(&cursor);
        return;
      }
    }
  }
}

std::size_t error_places(const TSTree* tree) {
  const std::optional<ParseErrors> found = find_parse_errors(ts_tree_root_node(tree));
  return found ? found->places : 0;
}

}  // namespace

std::vector<Blank> find_gaps(TSNode root, std::string_view source, const CompiledLanguage& compiled,
                             bool with_errors) {
  std::vector<Blank> blanks;
  const std::vector<std::size_t> wanted = wanted_gaps(compiled, source, with_errors);
  if (wanted.empty()) return blanks;
  each_node(root, [&](TSNode node) {
    if (!ts_node_is_named(node)) return;
    const TSSymbol symbol = ts_node_symbol(node);
    for (const std::size_t i : wanted) {
      if (compiled.gap_kinds[i] == symbol) gap_blanks(node, compiled.spec->gaps[i], source, blanks);
    }
  });
  // Gaps of different kinds can add blanks out of order, so the blanks are sorted by their start.
  std::sort(blanks.begin(), blanks.end(),
            [](const Blank& a, const Blank& b) { return a.start < b.start; });
  return blanks;
}

std::string blank_out(std::string_view source, const std::vector<Blank>& blanks) {
  std::string text(source);
  for (const Blank& blank : blanks) {
    // The end is clamped to the text. Line breaks are kept, so the rows and byte offsets of the
    // remaining text stay the same.
    const std::uint32_t end = std::min<std::uint32_t>(blank.end, text.size());
    for (std::uint32_t i = blank.start; i < end; ++i) {
      if (text[i] != '\n' && text[i] != '\r') text[i] = ' ';
    }
  }
  return text;
}

Parsed parse_repaired(TSParser* parser, std::string_view source, const CompiledLanguage& compiled,
                      std::chrono::milliseconds budget) {
  return repair_parsed(parser, parse_within(parser, source, budget), source, compiled, budget);
}

Parsed repair_parsed(TSParser* parser, Parsed first, std::string_view source,
                     const CompiledLanguage& compiled, std::chrono::milliseconds budget) {
  // With no tree, or a language without gaps, the first parse stands unchanged.
  if (!first.tree || compiled.spec->gaps.empty()) return first;
  const bool with_errors = ts_node_has_error(ts_tree_root_node(first.tree.get()));
  const std::vector<Blank> blanks =
      find_gaps(ts_tree_root_node(first.tree.get()), source, compiled, with_errors);
  if (blanks.empty()) return first;
  const std::string blanked = blank_out(source, blanks);
  Parsed second = parse_within(parser, blanked, budget);
  // A second parse that gives no tree, for example one stopped by the budget, leaves the first in
  // place.
  if (!second.tree) return first;
  const std::size_t before = with_errors ? error_places(first.tree.get()) : 0;
  const std::size_t after = error_places(second.tree.get());
  // For example, 3 places before and 1 after keeps the second tree. A clean first tree that was
  // repaired for a hint is kept unless the second tree is clean too.
  if (after < before || (before == 0 && after == 0)) {
    second.repaired = true;
    return second;
  }
  return first;
}

}  // namespace marlox
