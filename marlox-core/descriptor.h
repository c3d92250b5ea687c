#pragma once

#include <optional>
#include <span>
#include <string_view>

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
};

// A language that differs from the others only in data: its name for diagnostics, its spec,
// extensions and compiled language (one per grammar variant), and where it has them, its
// generated-file test and the suffixes it recognises but does not score.
class DataDescriptor final : public LanguageDescriptor {
 public:
  using Compile = const CompiledLanguage& (*)();
  using Generated = bool (*)(std::string_view text);

  constexpr DataDescriptor(std::string_view debug_name, const LanguageSpec& spec,
                           ExtensionList extensions, Compile compiled,
                           Generated generated = nullptr, ExtensionList unscored = {})
      : debug_name_(debug_name),
        spec_(spec),
        extensions_(extensions),
        compiled_(compiled),
        generated_(generated),
        unscored_(unscored) {}

  std::string_view debug_name() const override { return debug_name_; }
  const LanguageSpec& spec() const override { return spec_; }
  ExtensionList extensions() const override { return extensions_; }
  const CompiledLanguage& compiled() const override { return compiled_(); }
  bool is_generated(std::string_view text) const override {
    return generated_ != nullptr && generated_(text);
  }
  ExtensionList unscored() const override { return unscored_; }

 private:
  std::string_view debug_name_;
  const LanguageSpec& spec_;
  ExtensionList extensions_;
  Compile compiled_;
  Generated generated_;
  ExtensionList unscored_;
};

// Compiles `spec` against `language` and returns the result, or stops the program with
// "<stop_message>: <errors>" when they do not match: a mismatched spec must never score.
// Descriptors call this from the initialiser of a function-local static, which makes the
// compilation thread-safe and once-only.
CompiledLanguage compile_or_stop(const LanguageSpec& spec, const TSLanguage* language,
                                 std::string_view stop_message);

}  // namespace marlox
