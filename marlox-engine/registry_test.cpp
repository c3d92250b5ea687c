/*
 * Tests the registry against the real language modules. for_path is checked on names that cover
 * separators, hidden names, case, UTF-8 and each language's unscored suffixes. Further tests cover
 * the shared TypeScript id, the order of language_ids, editor-language lookup, and declarations
 * that every registered descriptor must make consistently.
 */
#include "marlox-engine/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "marlox-lang-go/go.h"
#include "marlox-lang-java/java.h"
#include "marlox-lang-php/php.h"
#include "marlox-lang-python/python.h"
#include "marlox-lang-ts/ts.h"
#include "marlox-lang-vue/vue.h"

namespace marlox {
namespace {

TEST(Registry, ForPathJudgesTheLastComponentOnly) {
  struct Case {
    std::string path;
    const LanguageDescriptor* expected;
  };
  // "src/d.ts" scores while "src/types.d.ts" does not, because the unscored suffix must match the
  // end of the whole name; "dist/min.js" against "app.min.js" shows the same rule.
  const Case cases[] = {
      {"main.go", &go::GO},
      {"src/pkg/server.go", &go::GO},
      {"/abs/x.test.go", &go::GO},
      {"src/dir.go/", &go::GO},  // trailing separator: judged by dir.go
      {"src/dir.go/.", &go::GO},
      {"src//a.go", &go::GO},
      {".hidden.go", &go::GO},
      {"MAIN.GO", nullptr},
      {"main.Go", nullptr},
      {".go", nullptr},  // a hidden name whose only dot is its first character
      {"src/.go", nullptr},
      {"Makefile", nullptr},
      {"README", nullptr},
      {"name.", nullptr},
      {"main.go.", nullptr},
      {"main.goo", nullptr},
      {"archive.tar.gz", nullptr},
      {"", nullptr},
      {"/", nullptr},
      {".", nullptr},
      {"src/main.go/..", nullptr},
      {"bad\xFF.go", nullptr},     // not UTF-8
      {"dir\xFF/ok.go", &go::GO},  // only the file name must be UTF-8
      {"index.php", &php::PHP},
      {"views/page.phtml", &php::PHP},
      {"lib/.hidden.php", &php::PHP},
      {"INDEX.PHP", nullptr},
      {"page.Phtml", nullptr},
      {"legacy.php5", nullptr},
      {"index.php.bak", nullptr},
      {".php", nullptr},
      {"src/app.ts", &ts::TYPESCRIPT},
      {"src/app.mts", &ts::TYPESCRIPT},
      {"src/app.cts", &ts::TYPESCRIPT},
      {"src/types.d.ts", nullptr},  // declaration files are never scored
      {"src/types.d.mts", nullptr},
      {"src/types.d.cts", nullptr},
      {"src/d.ts", &ts::TYPESCRIPT},
      {"src/types.d.ts/", nullptr},
      {"App.Ts", nullptr},
      {"lib/app.js", &ts::TSX},
      {"lib/app.mjs", &ts::TSX},
      {"lib/app.cjs", &ts::TSX},
      {"view.jsx", &ts::TSX},
      {"view.tsx", &ts::TSX},
      {"types.d.tsx", &ts::TSX},  // only minified scripts are unscored in this dialect
      {"dist/app.min.js", nullptr},
      {"dist/app.min.mjs", nullptr},
      {"dist/app.min.cjs", nullptr},
      {"dist/app.min.jsx", &ts::TSX},
      {"dist/min.js", &ts::TSX},
      {"tool.py", &python::PYTHON},
      {"pkg/gui.pyw", &python::PYTHON},
      {"stubs/mod.pyi", nullptr},  // type stubs are not registered
      {"mod.PY", nullptr},
      {"mod.pyc", nullptr},
      {"mod.py.", nullptr},
      {"src/main/java/App.java", &java::JAVA},
      {"package-info.java", &java::JAVA},
      {"App.JAVA", nullptr},
      {"App.java~", nullptr},
      {"App.jav", nullptr},
      {"App.class", nullptr},
      {".java", nullptr},
      {"src/components/Card.vue", &vue::VUE},
      {"Card.min.vue", &vue::VUE},
      {"Card.VUE", nullptr},
      {"Card.vue.bak", nullptr},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the non-UTF-8 bytes, so failure messages stay readable.
    EXPECT_EQ(for_path(c.path), c.expected) << testing::PrintToString(c.path);
  }
}

TEST(Registry, BothTypeScriptDialectsReportOneLanguageId) {
  // TYPESCRIPT and TSX are separate descriptors that share the spec name "typescript", which is
  // why language_ids removes duplicates.
  EXPECT_EQ(for_path("a.ts")->spec().name, "typescript");
  EXPECT_EQ(for_path("a.js")->spec().name, "typescript");
  EXPECT_EQ(for_path("Card.vue")->spec().name, "vue");
}

TEST(Registry, LanguageIdsAreDistinctAndInRegistryOrder) {
  const std::vector<std::string_view> ids = language_ids();
  // A set the same size as the vector means no id appears twice.
  EXPECT_EQ(std::set<std::string_view>(ids.begin(), ids.end()).size(), ids.size());
  std::vector<std::string_view> known;
  // Only these six ids are kept, so other registered languages cannot affect the order check.
  std::copy_if(ids.begin(), ids.end(), std::back_inserter(known), [](std::string_view id) {
    return id == "php" || id == "typescript" || id == "vue" || id == "go" || id == "java" ||
           id == "python";
  });
  EXPECT_EQ(known,
            (std::vector<std::string_view>{"php", "typescript", "vue", "go", "java", "python"}));
}

TEST(Registry, ForEditorLanguage) {
  const std::pair<std::string_view, const LanguageDescriptor*> cases[] = {
      {"go", &go::GO},
      {"typescript", &ts::TYPESCRIPT},
      {"typescriptreact", &ts::TSX},
      {"javascript", &ts::TSX},
      {"javascriptreact", &ts::TSX},
      {"vue", &vue::VUE},
      {"python", &python::PYTHON},
      {"java", &java::JAVA},
      {"php", &php::PHP},
      {"Python", nullptr},
      {"tsx", nullptr},
      {"", nullptr},
  };
  // Matching is exact, so "Python" and the file-type-like "tsx" find nothing.
  for (const auto& [id, expected] : cases) EXPECT_EQ(for_editor_language(id), expected) << id;
}

// What each language declares about itself, checked over the whole list.
TEST(Registry, EveryLanguageDeclaresItsEditorLanguagesAndCommentOpener) {
  for (const LanguageDescriptor* descriptor : descriptors()) {
    EXPECT_FALSE(descriptor->comment_opener().empty()) << descriptor->debug_name();
    EXPECT_FALSE(descriptor->editor_languages().empty()) << descriptor->debug_name();
    for (std::string_view id : descriptor->editor_languages()) {
      // for_editor_language returns the first claimant, so if an earlier descriptor also claimed
      // this id, the lookup would return that one and this check would fail.
      EXPECT_EQ(for_editor_language(id), descriptor) << id << " is claimed twice";
    }
  }
}

// Every control kind has a name in explanations, and every named kind is a control.
TEST(Registry, EveryLanguageExplainsItsControls) {
  for (const LanguageDescriptor* descriptor : descriptors()) {
    const CompiledLanguage& compiled = descriptor->compiled();
    // Looks up the named tree-sitter symbol for a kind; the length is passed explicitly because a
    // string_view need not be null-terminated.
    const auto symbol_of = [&](std::string_view kind) {
      return ts_language_symbol_for_name(compiled.language, kind.data(),
                                         static_cast<std::uint32_t>(kind.size()), true);
    };
    for (std::string_view kind : compiled.spec->controls) {
      EXPECT_NE(compiled.control_increments.at(symbol_of(kind)), IncrementKind::Control)
          << compiled.spec->name << " " << kind;
    }
    for (const ExplainedControl& control : compiled.spec->explained_controls) {
      // Each explained control's kind must be given the Control role by the compiled kind table.
      EXPECT_EQ(compiled.kind(symbol_of(control.kind)).role, Role::Control)
          << compiled.spec->name << " " << control.kind;
    }
  }
}

}  // namespace
}  // namespace marlox
