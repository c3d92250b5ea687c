#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "marlox-core/spec.h"

namespace marlox {

using ExtensionList = std::span<const std::string_view>;

// What the rest of the program knows about a language as a whole. Descriptors are
// static, immutable objects shared by all threads.
class LanguageDescriptor {
 public:
  virtual ~LanguageDescriptor() = default;

  virtual std::string_view debug_name() const = 0;
  virtual const LanguageSpec& spec() const = 0;
  virtual ExtensionList extensions() const = 0;  // without the dot, such as "go"
  // Built once per process on first use, then shared.
  virtual const CompiledLanguage& compiled() const = 0;
  virtual std::optional<Extraction> extract(std::string_view text) const;
  virtual bool is_generated(std::string_view text) const;
  virtual ExtensionList unscored() const;  // file-name suffixes, with their dots
  // The language ids that editors give the documents this descriptor reads (the Language
  // Server Protocol's, such as "typescriptreact"), for a document whose name has no
  // extension.
  virtual NameList editor_languages() const = 0;
  // What opens the line comment that carries a suppression marker, such as "//".
  virtual std::string_view comment_opener() const = 0;
};

// Everything a language that differs from the others only in data declares: its name for
// diagnostics, its spec, extensions and compiled language (one per grammar variant), its
// editor language ids and comment opener, and where it has them, its generated-file test
// and the suffixes it recognises but does not score.
struct LanguageFacts {
  std::string_view debug_name;
  const LanguageSpec& spec;
  ExtensionList extensions;
  const CompiledLanguage& (*compiled)();
  NameList editor_languages;
  std::string_view comment_opener;
  bool (*generated)(std::string_view text) = nullptr;
  ExtensionList unscored = {};
};

class DataDescriptor final : public LanguageDescriptor {
 public:
  constexpr explicit DataDescriptor(const LanguageFacts& facts) : facts_(facts) {}

  std::string_view debug_name() const override { return facts_.debug_name; }
  const LanguageSpec& spec() const override { return facts_.spec; }
  ExtensionList extensions() const override { return facts_.extensions; }
  const CompiledLanguage& compiled() const override { return facts_.compiled(); }
  bool is_generated(std::string_view text) const override {
    return facts_.generated != nullptr && facts_.generated(text);
  }
  ExtensionList unscored() const override { return facts_.unscored; }
  NameList editor_languages() const override { return facts_.editor_languages; }
  std::string_view comment_opener() const override { return facts_.comment_opener; }

 private:
  LanguageFacts facts_;
};

// Compiles `spec` against `language` and returns the result, or stops the program with
// "<stop_message>: <errors>" when they do not match: a mismatched spec must never score.
// Descriptors call this from the initialiser of a function-local static, which makes the
// compilation thread-safe and once-only.
CompiledLanguage compile_or_stop(const LanguageSpec& spec, const TSLanguage* language,
                                 std::string_view stop_message);

// The symbols of the named node kinds `kinds` in `language`, in order, or a stop of the
// program as in `compile_or_stop` when the grammar lacks one: for the kinds that a language
// compares nodes of a grammar other than its own with.
std::vector<TSSymbol> kinds_or_stop(NameList kinds, const TSLanguage* language,
                                    std::string_view stop_message);

}  // namespace marlox
