// Vue single-file components end to end: units of the script blocks at their lines in the
// component, the warning about script blocks that could not be read, deep nesting.

#include <cstdint>
#include <string>

#include "harness.h"

namespace marlox::e2e {
namespace {

// `deep` on line 3 holds `depth` nested if statements: 1 + 2 + ... + depth.
std::string deep_component(std::uint64_t depth) {
  std::string text = "<template><p>deep</p></template>\n<script setup lang=\"ts\">\n";
  text += "function deep(x: boolean) {\n";
  // All depth opening ifs come first and then all the closing braces, so each if nests in the one
  // before. For 50'000 the expected score is 50000 × 50001 / 2 = 1250025000.
  for (std::uint64_t i = 0; i < depth; ++i) text += "if (x) {\n";
  for (std::uint64_t i = 0; i < depth; ++i) text += "}\n";
  return text + "}\n</script>\n";
}

const std::string CARD =
    "<template>\n"
    "  <button @click=\"toggle\">{{ label }}</button>\n"
    "</template>\n"
    "<script>\n"
    "export default {\n"
    "  methods: {\n"
    "    toggle() { if (this.a && this.b) this.open = !this.open },\n"
    "  },\n"
    "}\n"
    "</script>\n"
    "<script setup>\n"
    "const label = computed(() => (open.value ? 'Close' : 'Open'))\n"
    "</script>\n";

// Parameterised fixture: each Scenario below is run and compared by check_scenario.
class VueRun : public testing::TestWithParam<Scenario> {};

TEST_P(VueRun, SaysExactlyThis) {
  check_scenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, VueRun,
    testing::Values(
        Scenario{.name = "units_at_their_lines_and_the_unread_component_named",
                 .files = {{"src/Card.vue", CARD},
                           {"src/Track.vue",
                            "<template>\n  <div><script>track()</script></div>\n</template>\n"},
                           {"src/Plain.vue", "<template><p>plain</p></template>\n"}},
                 .args = {"--all", "src"},
                 .out = "   2  src/Card.vue:7  default::methods::toggle\n"
                        "   1  src/Card.vue:12  label\n",
                 .err = "src/Track.vue: contains <script but no script block could be "
                        "read\n"},
        Scenario{.name = "language_id_of_findings_is_vue",
                 .files = {{"Card.vue", CARD}},
                 .args = {"--over", "vue=1"},
                 .out = "   2  Card.vue:7  default::methods::toggle\n",
                 .err = "\n1 unit(s) over the threshold\n",
                 .status = 1},
        Scenario{.name = "fifty_thousand_levels_in_a_script_block",
                 .files = {{"Deep.vue", deep_component(50'000)}},
                 .args = {},
                 .out = "1250025000  Deep.vue:3  deep\n",
                 .err = "\n1 unit(s) over the threshold\n",
                 .status = 1}),
    scenario_name);

}  // namespace
}  // namespace marlox::e2e
