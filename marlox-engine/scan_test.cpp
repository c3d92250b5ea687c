#include "marlox-engine/scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "marlox-base/paths.h"
#include "marlox-base/scratch_testing.h"
#include "marlox-core/walk.h"
#include "marlox-engine/glob.h"
#include "marlox-lang-go/go.h"

namespace fs = std::filesystem;

namespace marlox {
namespace {

// A fresh directory that is also the current directory while the object lives, so that
// command-line paths can be written as a user would type them.
class ScratchTree {
 public:
  ScratchTree() : previous_(std::filesystem::current_path()) {
    root_ = testing::scratch_directory("marlox-scan");
    std::filesystem::current_path(root_);
  }
  ~ScratchTree() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  const std::filesystem::path& root() const { return root_; }

  void write(const std::filesystem::path& relative, std::string_view content) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // A workspace with only the root domain, as discovery makes it without configuration.
  Workspace workspace() const {
    Workspace workspace;
    workspace.root = root_;
    Domain domain;
    domain.name = "root";
    domain.root = root_;
    domain.baseline = root_ / ".marlox-lint-baseline.json";
    workspace.domains.push_back(std::move(domain));
    return workspace;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path root_;
};

const PlannedFile& file_job(const Planned& job) {
  return std::get<PlannedFile>(job);
}

std::vector<std::string> displays(const std::vector<Planned>& jobs) {
  std::vector<std::string> out;
  for (const auto& job : jobs) {
    if (const auto* file = std::get_if<PlannedFile>(&job))
      out.push_back(file->display);
    else
      out.push_back("error: " + std::get<PlannedError>(job).message);
  }
  return out;
}

constexpr std::string_view kBranchy = "package p\n\nfunc f(a, b bool) {\n\tif a && b {\n\t}\n}\n";

TEST(Plan, EachFileOnceWithTheFirstPathsDisplayAndErrorsInPlace) {
  ScratchTree tree;
  tree.write(".git/HEAD", "");
  tree.write("src/a.go", kBranchy);
  tree.write("src/notes.txt", "");
  tree.write("src/.hidden.go", kBranchy);
  tree.write("src/ignored.go", kBranchy);
  tree.write("src/.gitignore", "ignored.go\n");
  const Workspace workspace = tree.workspace();

  const auto jobs = plan({"src", "./src/a.go", "missing.go", "src/.hidden.go", "src//ignored.go"},
                         workspace, std::nullopt)
                        .jobs;
  ASSERT_EQ(jobs.size(), 4u) << ::testing::PrintToString(displays(jobs));
  // Walking src finds only a.go; naming it again plans nothing; hidden and ignored files
  // named explicitly are planned.
  EXPECT_EQ(file_job(jobs[0]).display, "src/a.go");
  EXPECT_EQ(file_job(jobs[0]).path, fs::path("src/a.go"));
  EXPECT_EQ(file_job(jobs[0]).key, "src/a.go");
  EXPECT_EQ(file_job(jobs[0]).language, &go::GO);
  ASSERT_TRUE(std::holds_alternative<PlannedError>(jobs[1]));
  EXPECT_NE(std::get<PlannedError>(jobs[1]).message.find("missing.go"), std::string::npos);
  EXPECT_EQ(file_job(jobs[2]).display, "src/.hidden.go");
  EXPECT_EQ(file_job(jobs[3]).display, "src/ignored.go");
  EXPECT_EQ(file_job(jobs[3]).key, "src/ignored.go");
}

TEST(Plan, AppliesLanguageFilterExcludesAndDomains) {
  ScratchTree tree;
  tree.write("main.go", kBranchy);
  tree.write("tool.py", "def f():\n    pass\n");
  tree.write("svc/x.go", kBranchy);
  tree.write("svc/gen/y.go", kBranchy);
  tree.write("svc/tests/t.go", kBranchy);
  Workspace workspace = tree.workspace();
  workspace.exclude = std::get<GlobSet>(compile_globs({"**/gen/**"}));
  Domain service;
  service.name = "svc";
  service.root = tree.root() / "svc";
  service.toplevel = false;
  service.exclude = std::get<GlobSet>(compile_globs({"tests/**"}));
  workspace.domains.push_back(std::move(service));

  auto jobs = plan({"."}, workspace, std::vector<std::string>{"go"}).jobs;
  std::sort(jobs.begin(), jobs.end(), [](const Planned& a, const Planned& b) {
    return file_job(a).display < file_job(b).display;
  });
  ASSERT_EQ(displays(jobs), (std::vector<std::string>{"main.go", "svc/x.go"}));
  EXPECT_EQ(file_job(jobs[0]).key, "main.go");
  EXPECT_EQ(file_job(jobs[0]).domain, 0u);
  EXPECT_TRUE(file_job(jobs[0]).toplevel);
  EXPECT_EQ(file_job(jobs[1]).path, fs::path("./svc/x.go"));
  EXPECT_EQ(file_job(jobs[1]).key, "x.go");
  EXPECT_EQ(file_job(jobs[1]).domain, 1u);
  EXPECT_FALSE(file_job(jobs[1]).toplevel);

  EXPECT_TRUE(plan({"."}, workspace, std::vector<std::string>{}).jobs.empty());
  EXPECT_EQ(plan({"."}, workspace, std::vector<std::string>{"java", "go"}).jobs.size(), 2u);
  // An absolute command-line path gives absolute display paths but the same keys.
  const auto absolute = plan({tree.root() / "svc"}, workspace, std::nullopt).jobs;
  ASSERT_EQ(absolute.size(), 1u);
  EXPECT_EQ(file_job(absolute[0]).display, (tree.root() / "svc/x.go").string());
  EXPECT_EQ(file_job(absolute[0]).key, "x.go");
}

TEST(Score, UnreadableFileGivesTheSystemErrorOnly) {
  ScratchTree tree;
  Parsers parsers;
  PlannedFile job;
  job.path = "gone/x.go";
  job.display = "gone/x.go";
  job.language = &go::GO;
  const Scored scored = score(parsers, job);
  EXPECT_EQ(scored.error, "gone/x.go: No such file or directory (os error 2)");
  EXPECT_FALSE(scored.scanned);
  EXPECT_TRUE(scored.units.empty());

  const Scored failed = score(parsers, PlannedError{"x: walk failed"});
  EXPECT_EQ(failed.error, "x: walk failed");
}

TEST(Scan, ScoresWarnsAndCountsOnlyWhatItRead) {
  ScratchTree tree;
  tree.write("a.go", kBranchy);
  tree.write("bad.go", "package p\n// \xff\xfe\nfunc g(a bool) {\n\tif a {\n\t}\n}\n");
  tree.write("gen.go",
             "// Code generated by hand; DO NOT EDIT.\n\npackage p\n\nfunc h(a bool) {\n\tif a "
             "{\n\t}\n}\n");
  const Workspace workspace = tree.workspace();

  const ScanOutcome outcome =
      Scanner(0).scan({"a.go", "nowhere", "bad.go", "gen.go"}, workspace, std::nullopt);
  ASSERT_EQ(outcome.findings.size(), 2u);
  EXPECT_EQ(outcome.findings[0].unit.name, "f");
  EXPECT_EQ(outcome.findings[0].unit.score, 2u);
  EXPECT_EQ(outcome.findings[0].display, "a.go");
  EXPECT_EQ(outcome.findings[1].unit.name, "g");
  EXPECT_EQ(outcome.findings[1].key, "bad.go");
  EXPECT_EQ(outcome.warnings,
            (std::vector<ScanWarning>{"bad.go: not valid UTF-8, undecodable bytes were replaced"}));
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_NE(outcome.errors[0].find("nowhere"), std::string::npos);
  EXPECT_EQ(outcome.unreadable, 1u);
  EXPECT_EQ(outcome.scanned, 2u);
  EXPECT_EQ(outcome.scanned_domains, (std::set<std::size_t>{0}));

  const ScanOutcome generated = Scanner(2).scan({"gen.go"}, workspace, std::nullopt);
  EXPECT_EQ(generated.scanned, 0u);
  EXPECT_TRUE(generated.findings.empty());
  EXPECT_TRUE(generated.scanned_domains.empty());

  const ScanOutcome none = Scanner(2).scan({}, workspace, std::nullopt);
  EXPECT_TRUE(none.findings.empty() && none.errors.empty() && none.scanned == 0);
}

// The scan's own walk meets the configuration files that the workspace's check would
// find by walking the resolved paths once more, so the check can do without that walk.
TEST(Scan, GathersTheConfigurationDirectoriesOfItsWalk) {
  ScratchTree tree;
  tree.write(".git/HEAD", "");
  tree.write(".gitignore", "ignored/\n");
  tree.write("marlox-lint.toml", "");
  tree.write("lib/marlox-lint.toml", "");
  tree.write("lib/deep/marlox-lint.toml", "");
  tree.write("lib/.hidden/marlox-lint.toml", "");
  tree.write("ignored/marlox-lint.toml", "");
  tree.write("real/marlox-lint.toml", "");
  tree.write("notes.txt", "");
  fs::create_directories(tree.root() / "lib/deep/x");
  fs::create_symlink(tree.root() / "real/marlox-lint.toml",
                     tree.root() / "lib/deep/x/marlox-lint.toml");
  fs::create_directory_symlink("real", tree.root() / "linked");
  fs::create_symlink("real/marlox-lint.toml", tree.root() / "config-link");
  const Workspace workspace = tree.workspace();
  const std::vector<fs::path> typed = {"./lib",   "linked",    "config-link",
                                       "missing", "notes.txt", "ignored/marlox-lint.toml"};
  std::vector<fs::path> resolved;
  for (const fs::path& path : typed) resolved.push_back(resolve(path));

  const ScanOutcome outcome = Scanner(1).scan(typed, workspace, std::nullopt);
  EXPECT_EQ(outcome.scanned, 0u);
  const auto warning = [&](const std::string& dir) {
    return (tree.root() / dir / "marlox-lint.toml").string() +
           ": not a declared domain, ignoring (add it to `domains` in the root config)";
  };
  const std::vector<std::string> expected = {warning("ignored"), warning("lib"),
                                             warning("lib/deep"), warning("lib/deep/x"),
                                             warning("real")};
  EXPECT_EQ(workspace.undeclared_config_warnings(resolved), expected);
  EXPECT_EQ(workspace.undeclared_config_warnings(resolved, outcome.config_directories), expected);
}

// Code the parser could not read is warned about at its first place, after the file's other
// warnings, in job order; a domain may keep quiet about it.
TEST(Scan, WarnsWhereTheParserCouldNotReadTheCode) {
  ScratchTree tree;
  tree.write("a.go", "package p\n// \xff\nfunc f() {\n\tx := @\n}\nfunc g() { @ }\n");
  tree.write("b.go", "package p\nfunc h() {\n}\n");
  tree.write("c.go", "package p\nvar x = @\n");
  Workspace workspace = tree.workspace();

  const ScanOutcome outcome = Scanner(2).scan({"c.go", "a.go", "b.go"}, workspace, std::nullopt);
  const ParseWarning in_a{4, 2, 2, false};  // the statement that holds the `@`
  EXPECT_EQ(outcome.warnings,
            (std::vector<ScanWarning>{
                LocatedParseWarning{"c.go", "c.go", ParseWarning{2, 1, 1, false}, 0},
                "a.go: not valid UTF-8, undecodable bytes were replaced",
                LocatedParseWarning{"a.go", "a.go", in_a, 0}}));
  EXPECT_EQ(warning_text(outcome.warnings[2]),
            "a.go:4:2: the parser could not read the code here (2 place(s) in the file); units "
            "from here on may be missing or scored with their neighbours");
  EXPECT_EQ(outcome.scanned, 3u);

  workspace.domains[0].parse_warnings = false;
  EXPECT_EQ(Scanner(1).scan({"c.go", "a.go"}, workspace, std::nullopt).warnings,
            (std::vector<ScanWarning>{"a.go: not valid UTF-8, undecodable bytes were replaced"}));
}

void expect_same_outcome(const ScanOutcome& a, const ScanOutcome& b) {
  EXPECT_EQ(a.findings, b.findings);
  EXPECT_EQ(a.errors, b.errors);
  EXPECT_EQ(a.warnings, b.warnings);
  EXPECT_EQ(a.scanned, b.scanned);
  EXPECT_EQ(a.unreadable, b.unreadable);
  EXPECT_EQ(a.scanned_domains, b.scanned_domains);
}

TEST(Scan, OutcomeDoesNotDependOnTheWorkerCount) {
  ScratchTree tree;
  for (int i = 0; i < 300; ++i) {
    std::string source = "package p\n";
    if (i % 7 == 0) source += "// \xc0 broken\n";
    if (i % 11 == 0) source += "func unreadable() { @ }\n";
    // Equal scores across files make the path order decide; equal names make
    // disambiguation visible.
    for (int f = 0; f < i % 4 + 1; ++f) {
      source += "func f" + std::to_string(f) + "(a, b bool) {\n";
      for (int depth = 0; depth < (i + f) % 5; ++depth) source += "if a || b {\n";
      for (int depth = 0; depth < (i + f) % 5; ++depth) source += "}\n";
      source += "}\n";
    }
    source += "func init() { if true {} }\nfunc init() {}\n";
    const std::string dir = "d" + std::to_string(i % 13) + (i % 3 ? "/sub" : "");
    tree.write(dir + "/f" + std::to_string(i) + ".go", source);
  }
  const Workspace workspace = tree.workspace();
  const std::vector<fs::path> paths = {"d1", "d0", "missing", "d1/sub", "."};

  const ScanOutcome one = Scanner(1).scan(paths, workspace, std::nullopt);
  EXPECT_EQ(one.scanned, 300u);
  EXPECT_EQ(one.unreadable, 1u);
  EXPECT_EQ(one.warnings.size(), 43u + 28u);  // undecodable bytes, unreadable code
  for (const std::size_t workers : {2u, 16u}) {
    SCOPED_TRACE(workers);
    expect_same_outcome(one, Scanner(workers).scan(paths, workspace, std::nullopt));
  }
}

TEST(Scan, DeeplyNestedFileIsScoredOnAWorker) {
  ScratchTree tree;
  constexpr std::uint64_t kDepth = 50'000;
  std::string source = "package p\nfunc deep(x bool) {\n";
  for (std::uint64_t i = 0; i < kDepth; ++i) source += "if x {\n";
  for (std::uint64_t i = 0; i < kDepth; ++i) source += "}\n";
  source += "}\n";
  tree.write("deep.go", source);

  const ScanOutcome outcome = Scanner(1).scan({"deep.go"}, tree.workspace(), std::nullopt);
  ASSERT_EQ(outcome.findings.size(), 1u);
  EXPECT_EQ(outcome.scanned, 1u);
  // Each if adds 1 plus its nesting: 1 + 2 + ... + kDepth.
  EXPECT_EQ(outcome.findings[0].unit.score, kDepth * (kDepth + 1) / 2);
}

// Past the depth the analysis follows, the unit keeps what was scored above it, and the
// file is named in a warning; nothing fails.
TEST(Scan, TooDeepFileIsScoredAsFarAsFollowedAndWarned) {
  ScratchTree tree;
  const std::uint64_t ifs = kMaxTreeDepth / 3 + 1000;
  std::string source = "package p\nfunc deep(x bool) {\n";
  for (std::uint64_t i = 0; i < ifs; ++i) source += "if x {\n";
  for (std::uint64_t i = 0; i < ifs; ++i) source += "}\n";
  source += "}\n";
  tree.write("deep.go", source);

  const ScanOutcome outcome = Scanner(1).scan({"deep.go"}, tree.workspace(), std::nullopt);
  ASSERT_EQ(outcome.findings.size(), 1u);
  EXPECT_EQ(outcome.scanned, 1u);
  EXPECT_GT(outcome.findings[0].unit.score, 0u);
  EXPECT_EQ(outcome.warnings,
            (std::vector<ScanWarning>{"deep.go: nested deeper than 250000 syntax levels or 1000 "
                                      "containers; the code below is not scored"}));
}

// A Go "host" format whose code sits in regions, like script blocks of a page.
class RegionsOfGo final : public LanguageDescriptor {
 public:
  explicit RegionsOfGo(std::vector<std::string> regions, std::optional<std::string> warning)
      : regions_(std::move(regions)), warning_(std::move(warning)) {}

  std::string_view debug_name() const override { return "RegionsOfGo"; }
  const LanguageSpec& spec() const override { return go::SPEC; }
  ExtensionList extensions() const override { return {}; }
  const CompiledLanguage& compiled() const override { return go::GO.compiled(); }
  NameList editor_languages() const override { return {}; }
  std::string_view comment_opener() const override { return "//"; }

  std::optional<Extraction> extract(std::string_view text) const override {
    Extraction extraction;
    extraction.compiled = &go::GO.compiled();
    extraction.warning = warning_;
    for (const auto& region : regions_) {
      const std::size_t start = text.find(region);
      if (start == std::string_view::npos) continue;
      extraction.regions.push_back(range(text, start, start + region.size()));
    }
    return extraction;
  }

 private:
  static TSPoint point_at(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const auto row = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column =
        line_start == std::string_view::npos ? offset : offset - line_start - 1;
    return {row, static_cast<std::uint32_t>(column)};
  }
  static TSRange range(std::string_view text, std::size_t start, std::size_t end) {
    return {point_at(text, start), point_at(text, end), static_cast<std::uint32_t>(start),
            static_cast<std::uint32_t>(end)};
  }

  std::vector<std::string> regions_;
  std::optional<std::string> warning_;
};

TEST(ScoreSource, ScoresEachRegionAndMergesTopLevelCode) {
  const std::string first =
      "var a = x && y || z\n"
      "var _ = register(func() {\n\tif q {\n\t}\n})\n";
  const std::string second =
      "// marlox-lint-ignore: wiring\n"
      "var b = p && q || r && s\n"
      "var _ = register(func() {})\n";
  const std::string text =
      "<page>\n" + first + "</page>\n<p>not { go</p>\n<page>\n" + second + "</page>\n";
  const RegionsOfGo host({first, second}, "regions were guessed");

  Parsers parsers;
  std::vector<std::string> warnings;
  const auto units = score_source(parsers, host, text, true, "web/page.x", warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{"web/page.x: regions were guessed"}));
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].name, "register#0");
  EXPECT_EQ(units[0].line, 3u);
  EXPECT_EQ(units[0].score, 1u);
  // The merged top-level record stays where the first region put it.
  EXPECT_EQ(units[1].name, "<toplevel>");
  EXPECT_EQ(units[1].score, 5u);      // 2 + 3
  EXPECT_EQ(units[1].line, 2u);       // the first region's first line
  EXPECT_EQ(units[1].end_line, 12u);  // the later region's last line
  EXPECT_EQ(units[1].suppression.state, SuppressionState::Marked);
  EXPECT_EQ(units[1].suppression.reason, "wiring");
  EXPECT_EQ(units[2].name, "register#0~2");  // unique across regions
  EXPECT_EQ(units[2].line, 12u);

  // Without top-level scoring there is nothing to merge.
  const auto no_toplevel = score_source(parsers, host, text, false, "web/page.x", warnings);
  EXPECT_EQ(no_toplevel.size(), 2u);
}

TEST(ScoreSource, RepeatedNamesAreNumberedOnceAcrossRegionsInDocumentOrder) {
  const std::string first = "func init() {}\nfunc main() {}\nfunc init() {}\n";
  const std::string second = "func init() {}\nfunc _() {}\nfunc init() {}\n";
  const std::string text = "<page>\n" + first + "</page>\n<page>\n" + second + "</page>\n";
  const RegionsOfGo host({first, second}, std::nullopt);

  Parsers parsers;
  std::vector<std::string> warnings;
  const auto units = score_source(parsers, host, text, true, "web/page.x", warnings);
  std::vector<std::pair<std::string, std::uint32_t>> names;
  for (const Unit& unit : units) names.emplace_back(unit.name, unit.line);
  EXPECT_EQ(names,
            (std::vector<std::pair<std::string, std::uint32_t>>{
                {"init", 2}, {"main", 3}, {"init~2", 4}, {"init~3", 7}, {"_", 8}, {"init~4", 9}}));

  // A file of one region is named as a plain file would be.
  const RegionsOfGo single({second}, std::nullopt);
  std::vector<std::string> single_names;
  for (const Unit& unit : score_source(parsers, single, text, true, "web/page.x", warnings)) {
    single_names.push_back(unit.name);
  }
  EXPECT_EQ(single_names, (std::vector<std::string>{"init", "_", "init~2"}));
}

TEST(ScoreSource, MergedTopLevelIsExplainedByEveryRegionInOrder) {
  const std::string first = "var a = x && y || z\nvar _ = register(func() {\n\tif q {\n\t}\n})\n";
  const std::string second = "var b = p && q || r && s\n";
  const std::string text = "<page>\n" + first + "</page>\n<page>\n" + second + "</page>\n";
  const RegionsOfGo host({first, second}, std::nullopt);

  Parsers parsers;
  std::vector<std::string> warnings;
  const auto units = score_source(parsers, host, text, true, "web/page.x", warnings, true);
  ASSERT_EQ(units.size(), 2u);
  const auto place = [](const Increment& increment) {
    return std::to_string(increment.line) + ":" + std::to_string(increment.column) + " " +
           std::string(increment_kind_name(increment.kind)) + " " + increment.detail;
  };
  std::vector<std::string> places;
  for (const Increment& increment : units[0].increments) places.push_back(place(increment));
  EXPECT_EQ(places, std::vector<std::string>{"4:2 if "});
  places.clear();
  for (const Increment& increment : units[1].increments) places.push_back(place(increment));
  EXPECT_EQ(units[1].score, 5u);
  EXPECT_EQ(places,
            (std::vector<std::string>{"2:11 logical_sequence &&", "2:16 logical_sequence ||",
                                      "9:11 logical_sequence &&", "9:16 logical_sequence ||",
                                      "9:21 logical_sequence &&"}));
}

// Each region is its own parse, told apart from a whole file, at its place in the file.
TEST(ScoreSource, RegionsThatTheParserCouldNotReadAreEachWarned) {
  const std::string first = "func f() {}\n";
  const std::string second = "func g() {\n\tx := @\n}\nfunc h() { @ }\n";
  const std::string third = "func k() {\n\t@\n}\n";
  const std::string text =
      "<page>\n" + first + "</page>\n<page>\n" + second + "</page>\n<page>\n" + third + "</page>\n";
  const RegionsOfGo host({first, second, third}, std::nullopt);

  Parsers parsers;
  std::vector<std::string> warnings;
  std::vector<ParseWarning> parse_warnings;
  score_source(parsers, host, text, true, "web/page.x", warnings, false, nullptr, &parse_warnings);
  EXPECT_EQ(parse_warnings, (std::vector<ParseWarning>{{6, 2, 2, true}, {12, 2, 1, true}}));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(parse_warning_message(parse_warnings[1]),
            "the parser could not read the code here (1 place(s) in the script block); units "
            "from here on may be missing or scored with their neighbours");
}

TEST(ScoreSource, ExtractionWithoutRegionsGivesOnlyItsWarning) {
  const RegionsOfGo empty({}, "no script block");
  Parsers parsers;
  std::vector<std::string> warnings;
  EXPECT_TRUE(score_source(parsers, empty, "<p>hi</p>", true, "x.page", warnings).empty());
  EXPECT_EQ(warnings, (std::vector<std::string>{"x.page: no script block"}));
}

}  // namespace
}  // namespace marlox
