// Developer aid: prints the syntax tree of a source file the way the core sees it, one node
// per line with its field, kind, role, flags and rows, to help write a language's spec.
//
//   marlox-dump-tree [--named] FILE     the tree (--named: named nodes only)
//   marlox-dump-tree --units FILE...    the scored units of each file, one per line
#include <tree_sitter/api.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "marlox-core/collect.h"
#include "marlox-core/descriptor.h"
#include "marlox-engine/registry.h"
#include "marlox-engine/scan.h"

namespace {

// Joins the names of the set flags with commas, in table order, so unit and nesting give
// "unit,nesting". No set flag gives an empty string, and the caller then leaves out "flags=".
std::string flag_names(const marlox::KindInfo& info) {
  static constexpr std::pair<marlox::KindFlag, const char*> kFlags[] = {
      {marlox::kUnit, "unit"},         {marlox::kContainer, "container"},
      {marlox::kNesting, "nesting"},   {marlox::kDecoration, "decoration"},
      {marlox::kGrouping, "grouping"}, {marlox::kPreamble, "preamble"},
  };
  std::string names;
  for (const auto& [flag, name] : kFlags) {
    if (!info.has(flag)) continue;
    names.append(names.empty() ? "" : ",").append(name);
  }
  return names;
}

// Prints one node per line. It puts the field name first if the node has one, then the kind: bare
// for named nodes, quoted for anonymous tokens. Markers follow, and the role is shown only when it
// is not Other.
void print_node(TSTreeCursor* cursor, unsigned depth, const marlox::CompiledLanguage& compiled) {
  const TSNode node = ts_tree_cursor_current_node(cursor);
  const char* field = ts_tree_cursor_current_field_name(cursor);
  const marlox::KindInfo info = compiled.kind(node);
  // Two spaces per level of depth; the depth is widened to size_t before the multiply.
  std::string line(std::size_t{depth} * 2, ' ');
  if (field != nullptr) line.append(field).append(": ");
  if (ts_node_is_named(node)) {
    line.append(ts_node_type(node));
  } else {
    line.append("\"").append(ts_node_type(node)).append("\"");
  }
  if (ts_node_is_missing(node)) line.append(" MISSING");
  if (!compiled.in_table(node)) line.append(" [outside table]");
  if (info.role != marlox::Role::Other) line.append(" role=").append(marlox::role_name(info.role));
  if (const std::string flags = flag_names(info); !flags.empty()) line.append(" flags=" + flags);
  // Tree-sitter rows are zero-based, so adding one gives the line numbers an editor shows.
  line.append(" rows ")
      .append(std::to_string(ts_node_start_point(node).row + 1))
      .append("-")
      .append(std::to_string(ts_node_end_point(node).row + 1));
  std::cout << line << '\n';
}

// Pre-order over the whole tree with one cursor, so that deep files print too.
void dump(const TSTree* tree, const marlox::CompiledLanguage& compiled, bool named_only) {
  // One cursor walks the whole tree. The depth counts levels below the root so that the climb
  // below can tell when it has come back to the root.
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  unsigned depth = 0;
  for (;;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    // With named_only, anonymous nodes are not printed but are still descended into, so any named
    // nodes under them still print.
    if (!named_only || ts_node_is_named(node)) print_node(&cursor, depth, compiled);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      ++depth;
      continue;
    }
    // With no next sibling, the cursor climbs until an ancestor has one. For root→a→b, after b it
    // climbs to a, then to the root at depth 0, which has no sibling, so the cursor is freed and
    // the walk ends.
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (depth == 0 || !ts_tree_cursor_goto_parent(&cursor)) {
        ts_tree_cursor_delete(&cursor);
        return;
      }
      --depth;
    }
  }
}

void print_units(const std::string& path, const std::vector<marlox::Unit>& units) {
  // Indexed by the suppression state's numeric value, so these entries must follow the
  // enumeration's order. The last entry leaves its bracket open for the reason printed below.
  static constexpr const char* kStates[] = {"", " [marked without reason]", " [marked: "};
  for (const marlox::Unit& unit : units) {
    // Prints path:line-end, then the score, then the qualified name, for example "a.cpp:10-24 17
    // ns::f".
    std::cout << path << ":" << unit.line << "-" << unit.end_line << " " << unit.score << " "
              << marlox::qualified_name(unit) << kStates[static_cast<int>(unit.suppression.state)];
    if (unit.suppression.state == marlox::SuppressionState::Marked) {
      std::cout << unit.suppression.reason << "]";
    }
    std::cout << '\n';
  }
}

// Reads, parses and prints one file; false when it cannot.
bool process(const std::string& path, bool units_only, bool named_only) {
  // The descriptor is chosen from the path; a path no language handles fails before any read.
  const marlox::LanguageDescriptor* descriptor = marlox::for_path(path);
  if (descriptor == nullptr) {
    std::cerr << path << ": no language handles this extension\n";
    return false;
  }
  // Read in binary so the parser sees the file's bytes without newline translation.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << path << ": cannot read\n";
    return false;
  }
  std::ostringstream buffer;
  buffer << file.rdbuf();
  const std::string source = buffer.str();

  // Units mode runs the same text analysis the scan uses. Warnings go to stderr so that stdout
  // holds only the unit lines.
  if (units_only) {
    marlox::Parsers parsers;
    const marlox::TextAnalysis analysis =
        marlox::analyze_text(parsers, *descriptor, source, path, {});
    print_units(path, analysis.units);
    for (const std::string& warning : analysis.warnings) std::cerr << warning << '\n';
    return true;
  }
  // A host file (a Vue component) is parsed once per code region, as the scanner does.
  const std::optional<marlox::Extraction> extraction = descriptor->extract(source);
  const marlox::CompiledLanguage& compiled =
      extraction ? *extraction->compiled : descriptor->compiled();
  std::vector<std::vector<TSRange>> parses;
  if (extraction) {
    // Each region gets its own parse with a single included range, so separate regions never join
    // into one tree.
    for (const TSRange& region : extraction->regions) parses.push_back({region});
  } else {
    // An empty range list makes the parser read the whole source.
    parses.emplace_back();
  }
  TSParser* parser = ts_parser_new();
  ts_parser_set_language(parser, compiled.language);
  for (const std::vector<TSRange>& ranges : parses) {
    if (!ranges.empty()) {
      std::cout << "region, lines " << ranges.front().start_point.row + 1 << "-"
                << ranges.front().end_point.row + 1 << ":\n";
    }
    // The whole source is passed each time and only the included ranges limit what is parsed, so
    // rows stay those of the whole file.
    ts_parser_set_included_ranges(parser, ranges.data(), static_cast<std::uint32_t>(ranges.size()));
    TSTree* tree = ts_parser_parse_string(parser, nullptr, source.data(),
                                          static_cast<std::uint32_t>(source.size()));
    dump(tree, compiled, named_only);
    // Each tree is freed after printing, while the one parser is reused for every region.
    ts_tree_delete(tree);
  }
  ts_parser_delete(parser);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool named_only = false;
  bool units_only = false;
  std::vector<std::string> paths;
  // Flags may come anywhere among the arguments; every other argument, even an unknown one that
  // starts with a dash, is taken as a path.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--named") {
      named_only = true;
    } else if (arg == "--units") {
      units_only = true;
    } else {
      paths.push_back(arg);
    }
  }
  // Tree mode takes exactly one file and units mode one or more; anything else is a usage error
  // with exit code 2.
  if (paths.empty() || (!units_only && paths.size() > 1)) {
    std::cerr << "usage: marlox-dump-tree [--named] FILE | --units FILE...\n";
    return 2;
  }
  bool all_read = true;
  for (const std::string& path : paths)
    all_read = process(path, units_only, named_only) && all_read;
  return all_read ? 0 : 1;
}
