/*
 * Tests script_blocks on components written inline: which blocks give regions, the byte and
 * row/column ranges those regions have in the whole file, how the lang attribute sets the
 * TypeScript flag, when the warning is set, and that calls from several threads agree. The helpers
 * content and contents cut each region's bytes out of the source text, so expectations compare
 * strings instead of raw offsets. Each test builds text, calls script_blocks and checks the fields
 * of the returned ScriptBlocks.
 */
#include "marlox-lang-vue/sfc.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace marlox::vue {
namespace {

// A TSRange's end_byte is exclusive, so the length is end minus start; the region must lie inside
// text.
std::string_view content(std::string_view text, const TSRange& region) {
  return text.substr(region.start_byte, region.end_byte - region.start_byte);
}

std::vector<std::string_view> contents(std::string_view text, const ScriptBlocks& blocks) {
  std::vector<std::string_view> out;
  for (const TSRange& region : blocks.regions) out.push_back(content(text, region));
  return out;
}

// Mixes a script element nested in the template's div, which must give no region, with two
// top-level blocks (one tagged ts) and a style block; the template also holds an unclosed p and a
// "<" inside an attribute value.
constexpr std::string_view kComponent =
    "<template>\n"
    "  <div v-if=\"a < b\" :class=\"{ on: x }\">\n"
    "    <p>{{ msg }}\n"
    "    <script>alert(1)</script>\n"
    "  </div>\n"
    "</template>\n"
    "\n"
    "<script>\n"
    "export default { name: 'Card' }\n"
    "</script>\n"
    "<script setup lang=\"ts\">\n"
    "const n = ref(0)\n"
    "</script>\n"
    "<style scoped>\n"
    ".card { color: red }\n"
    "</style>\n";

TEST(ScriptBlocks, TopLevelBlocksInFileCoordinatesAndNotTheTemplatesScript) {
  const ScriptBlocks blocks = script_blocks(kComponent);
  EXPECT_EQ(blocks.warning, std::nullopt);
  EXPECT_TRUE(blocks.typescript);
  ASSERT_EQ(blocks.regions.size(), 2u);
  EXPECT_EQ(contents(kComponent, blocks),
            (std::vector<std::string_view>{"\nexport default { name: 'Card' }\n",
                                           "\nconst n = ref(0)\n"}));

  // The content starts right after the start tag and ends at the start of the end tag.
  const TSRange& first = blocks.regions[0];
  // Rows count from zero: the template fills rows 0 to 5 and row 6 is blank, so the first
  // top-level "<script>" is row 7, and column 8 is just past its 8 characters. The content ends at
  // row 9 column 0, where "</script>" starts.
  EXPECT_EQ(first.start_point.row, 7u);
  EXPECT_EQ(first.start_point.column, 8u);
  EXPECT_EQ(first.end_point.row, 9u);
  EXPECT_EQ(first.end_point.column, 0u);
  // The search text "<script>\nexport" skips the template's "<script>alert", so this is the
  // top-level tag; adding its 8 bytes gives the first content byte.
  EXPECT_EQ(first.start_byte, kComponent.find("<script>\nexport") + 8);
  const TSRange& second = blocks.regions[1];
  // Column 24 is the length of the start tag `<script setup lang="ts">`.
  EXPECT_EQ(second.start_point.row, 10u);
  EXPECT_EQ(second.start_point.column, 24u);
  EXPECT_EQ(second.end_point.row, 12u);
  EXPECT_EQ(second.end_point.column, 0u);
}

TEST(ScriptBlocks, OnlyTheExactTypeScriptTagsChooseTypeScript) {
  struct Case {
    std::string_view start_tag;
    bool typescript;
  };
  // Only the exact lowercase values ts, mts and cts choose TypeScript, quoted or not. The
  // attribute name is case-sensitive and the value is not trimmed. When lang appears twice, the
  // last two cases show that the first one decides.
  const Case cases[] = {
      {"<script lang=\"ts\">", true},
      {"<script lang=\"mts\">", true},
      {"<script lang=\"cts\">", true},
      {"<script setup lang='ts'>", true},
      {"<script lang=ts>", true},
      {"<script lang=\"tsx\">", false},
      {"<script lang=\"jsx\">", false},
      {"<script lang=\"js\">", false},
      {"<script>", false},
      {"<script lang>", false},
      {"<script lang=\"TS\">", false},
      {"<script LANG=\"ts\">", false},
      {"<script lang=\" ts\">", false},
      {"<script lang=\"js\" lang=\"ts\">", false},  // the first lang attribute decides
      {"<script lang=\"ts\" lang=\"js\">", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_tag);
    // Every case uses the same body, so the region's content is checked along with the flag.
    const std::string text = std::string(c.start_tag) + "\nlet a = 1\n</script>\n";
    const ScriptBlocks blocks = script_blocks(text);
    ASSERT_EQ(blocks.regions.size(), 1u);
    EXPECT_EQ(content(text, blocks.regions[0]), "\nlet a = 1\n");
    EXPECT_EQ(blocks.typescript, c.typescript);
  }
}

// A tsx block and a ts block in one file keep both regions and set the TypeScript flag for the
// file.
TEST(ScriptBlocks, OneTypeScriptBlockMakesTheWholeFileTypeScript) {
  const std::string_view text =
      "<script lang=\"tsx\">\nconst a = <b/>\n</script>\n"
      "<script setup lang=\"ts\">\nlet b: number = 1\n</script>\n";
  const ScriptBlocks blocks = script_blocks(text);
  EXPECT_EQ(blocks.regions.size(), 2u);
  EXPECT_TRUE(blocks.typescript);
}

TEST(ScriptBlocks, SourcedAndEmptyBlocksGiveNoRegionAndNoWarning) {
  // A src attribute skips its block whether or not the block has content or the attribute has a
  // value. Because a top-level block exists, skipping it never sets the warning.
  const std::string_view skipped[] = {
      "<script src=\"./card.js\"></script>\n",
      "<script src=\"./card.ts\" lang=\"ts\">\nlet ignored = 1\n</script>\n",
      "<script setup src>\nlet ignored = 1\n</script>\n",
      "<script></script>\n",
      "<script lang=\"ts\"></script>\n",
  };
  for (const std::string_view text : skipped) {
    SCOPED_TRACE(text);
    const ScriptBlocks blocks = script_blocks(text);
    EXPECT_TRUE(blocks.regions.empty());
    EXPECT_FALSE(blocks.typescript);  // a skipped block chooses nothing
    EXPECT_EQ(blocks.warning, std::nullopt);
  }

  // A capitalised SRC is another attribute: the block is read.
  EXPECT_EQ(script_blocks("<script SRC=\"x.js\">\nlet a = 1\n</script>\n").regions.size(), 1u);
  // Blank content is still content.
  EXPECT_EQ(script_blocks("<script>\n</script>\n").regions.size(), 1u);
}

TEST(ScriptBlocks, WarnsOnlyWhenNoTopLevelBlockExistsButTheTextMentionsOne) {
  struct Case {
    std::string_view text;
    bool warning;
  };
  // Only a lowercase "<script" in the text can cause the warning. The uppercase SCRIPT and the
  // escaped &lt;script give none. A script inside the template, one inside a docs block and an
  // unclosed top-level block all warn. Empty text gives neither a region nor a warning.
  const Case cases[] = {
      {"<template><p>hi</p></template>\n<style>p { color: red }</style>\n", false},
      {"<template>\n  <div><script>track()</script></div>\n</template>\n", true},
      {"<template><div><SCRIPT>track()</SCRIPT></div></template>\n", false},
      {"<template><p>use a &lt;script> tag</p></template>\n", false},
      {"<docs>Write <script setup> blocks.</docs>\n", true},
      {"<template><div/></template>\n<script>\nlet a = 1\n", true},  // never closed
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScriptBlocks blocks = script_blocks(c.text);
    EXPECT_TRUE(blocks.regions.empty());
    if (c.warning) {
      EXPECT_EQ(blocks.warning, "contains <script but no script block could be read");
    } else {
      EXPECT_EQ(blocks.warning, std::nullopt);
    }
  }
}

TEST(ScriptBlocks, EachThreadReadsWithItsOwnParser) {
  const ScriptBlocks expected = script_blocks(kComponent);
  // Four threads each call script_blocks 50 times on the same text, and every last result must
  // equal a call made on this thread alone.
  std::vector<ScriptBlocks> results(4);
  std::vector<std::thread> threads;
  for (ScriptBlocks& result : results) {
    // Each thread captures and writes only its own element of results, so no two threads write the
    // same object.
    threads.emplace_back([&result] {
      for (int i = 0; i < 50; ++i) result = script_blocks(kComponent);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const ScriptBlocks& result : results) {
    EXPECT_EQ(contents(kComponent, result), contents(kComponent, expected));
    EXPECT_EQ(result.typescript, expected.typescript);
  }
}

}  // namespace
}  // namespace marlox::vue
