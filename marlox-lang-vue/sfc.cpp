#include "marlox-lang-vue/sfc.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "marlox-core/descriptor.h"
#include "marlox-core/naming.h"
#include "marlox-core/parse.h"

extern "C" const TSLanguage* tree_sitter_html(void);

namespace marlox::vue {
namespace {

// The HTML node kinds that reading script blocks compares nodes with. They are resolved
// against the linked grammar with the first parser, so a grammar that renames one stops the
// program instead of silently finding no block.
constexpr std::array<std::string_view, 8> kHtmlKinds = {
    "script_element", "element",        "start_tag",       "raw_text",
    "attribute",      "attribute_name", "attribute_value", "quoted_attribute_value"};

// A kind of `kHtmlKinds`, by position; a name the table lacks does not build.
struct HtmlKind {
  consteval explicit HtmlKind(std::string_view name) : index(declared_index(kHtmlKinds, name)) {}
  std::uint16_t index;
};

constexpr std::string_view kScriptMention = "<script";
constexpr std::string_view kNoBlockWarning = "contains <script but no script block could be read";

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
using ParserPtr = std::unique_ptr<TSParser, ParserDeleter>;

// A grammar the runtime cannot load means a broken build: nothing can be scored.
[[noreturn]] void stop(const std::string& error) {
  const std::string message = "html grammar loads: " + error + "\n";
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

const std::vector<TSSymbol>& html_symbols() {
  static const std::vector<TSSymbol> symbols = kinds_or_stop(
      kHtmlKinds, tree_sitter_html(), "Vue's HTML kinds do not match the linked HTML grammar");
  return symbols;
}

ParserPtr new_html_parser() {
  html_symbols();
  const TSLanguage* html = tree_sitter_html();
  const std::uint32_t abi = ts_language_abi_version(html);
  if (abi < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION || abi > TREE_SITTER_LANGUAGE_VERSION) {
    stop("incompatible language version " + std::to_string(abi) + "; expected " +
         std::to_string(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) + " to " +
         std::to_string(TREE_SITTER_LANGUAGE_VERSION));
  }
  ParserPtr parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(), html)) stop("the language is not parseable");
  return parser;
}

// One parser per thread, made on the thread's first component and reused for the rest.
TSParser* html_parser() {
  thread_local const ParserPtr parser = new_html_parser();
  return parser.get();
}

Parsed parse_html(std::string_view text) {
  return parse_within_budget(html_parser(), text);
}

bool is_kind(TSNode node, HtmlKind kind) {
  return ts_node_symbol(node) == html_symbols()[kind.index];
}

std::optional<TSNode> first_named_child_of_kind(TSNode node, HtmlKind kind) {
  const std::uint32_t count = ts_node_named_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(node, i);
    if (is_kind(child, kind)) return child;
  }
  return std::nullopt;
}

// The script elements that no element encloses, in document order. Nothing inside an
// element can qualify, so elements (the template, custom blocks) are not entered.
std::vector<TSNode> toplevel_scripts(TSNode root) {
  std::vector<TSNode> scripts;
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  bool more = true;
  while (more) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const bool script = is_kind(node, HtmlKind("script_element"));
    if (script) scripts.push_back(node);
    if (!script && !is_kind(node, HtmlKind("element")) &&
        ts_tree_cursor_goto_first_child(&cursor)) {
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  return scripts;
}

struct Attribute {
  std::string_view name;
  std::optional<std::string_view> value;
};

std::optional<std::string_view> attribute_value(TSNode attribute, std::string_view text) {
  if (const auto quoted =
          first_named_child_of_kind(attribute, HtmlKind("quoted_attribute_value"))) {
    if (const auto value = first_named_child_of_kind(*quoted, HtmlKind("attribute_value"))) {
      return node_text(*value, text);
    }
  }
  if (const auto value = first_named_child_of_kind(attribute, HtmlKind("attribute_value"))) {
    return node_text(*value, text);
  }
  return std::nullopt;
}

// The named attributes of a start tag, in order; an attribute without a readable name is
// left out.
std::vector<Attribute> attributes(TSNode start_tag, std::string_view text) {
  std::vector<Attribute> found;
  const std::uint32_t count = ts_node_named_child_count(start_tag);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode attribute = ts_node_named_child(start_tag, i);
    if (!is_kind(attribute, HtmlKind("attribute"))) continue;
    const auto name_node = first_named_child_of_kind(attribute, HtmlKind("attribute_name"));
    const auto name = name_node ? node_text(*name_node, text) : std::nullopt;
    if (!name) continue;
    found.push_back(Attribute{*name, attribute_value(attribute, text)});
  }
  return found;
}

const Attribute* find_attribute(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

bool is_typescript_tag(std::optional<std::string_view> lang) {
  return lang == "ts" || lang == "mts" || lang == "cts";
}

TSRange range_of(TSNode node) {
  return TSRange{ts_node_start_point(node), ts_node_end_point(node), ts_node_start_byte(node),
                 ts_node_end_byte(node)};
}

// Adds the content of one script element, unless it loads its code from elsewhere or has
// none. The grammar gives an empty block an empty raw text, which counts as none.
void add_block(TSNode script, std::string_view text, ScriptBlocks& blocks) {
  const auto start_tag = first_named_child_of_kind(script, HtmlKind("start_tag"));
  if (!start_tag) return;
  const std::vector<Attribute> attrs = attributes(*start_tag, text);
  if (find_attribute(attrs, "src")) return;
  const auto content = first_named_child_of_kind(script, HtmlKind("raw_text"));
  if (!content || ts_node_start_byte(*content) == ts_node_end_byte(*content)) return;

  const Attribute* lang = find_attribute(attrs, "lang");
  if (lang && is_typescript_tag(lang->value)) blocks.typescript = true;
  blocks.regions.push_back(range_of(*content));
}

}  // namespace

ScriptBlocks script_blocks(std::string_view text) {
  ScriptBlocks blocks;
  const Parsed parsed = parse_html(text);
  if (parsed.end == ParseEnd::OverBudget) {
    blocks.warning = over_budget_warning(text.size());
    return blocks;
  }
  const std::vector<TSNode> scripts =
      parsed.tree ? toplevel_scripts(ts_tree_root_node(parsed.tree.get())) : std::vector<TSNode>{};
  for (const TSNode script : scripts) add_block(script, text, blocks);
  if (scripts.empty() && text.find(kScriptMention) != std::string_view::npos) {
    blocks.warning = std::string(kNoBlockWarning);
  }
  return blocks;
}

}  // namespace marlox::vue
