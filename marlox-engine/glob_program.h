#pragma once

// The glob engine behind `GlobPattern`: a parser from glob text to tokens, and a small
// automaton that runs the tokens over a path. Internal to the glob module.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "marlox-engine/glob.h"

namespace marlox::glob {

// Paths and globs are read as Unicode scalar values. A byte that is not part of valid
// UTF-8 becomes a unit of its own above U+10FFFF, so it still matches itself literally.
constexpr char32_t kInvalidByteBase = 0x110000;

char32_t next_unit(std::string_view text, std::size_t& pos);
void append_unit(std::string& out, char32_t unit);

struct ClassRange {
  char32_t first;
  char32_t last;
};

struct CharClass {
  bool negated = false;
  std::vector<ClassRange> ranges;

  bool contains(char32_t unit) const;
};

struct Token {
  enum class Kind : std::uint8_t {
    Literal,     // `unit`
    AnyChar,     // "?": one unit other than "/"
    Star,        // "*": any run of units other than "/"
    AnyRun,      // trailing "/**" or a whole "**": anything at all
    DirsOpt,     // leading "**/" or inner "/**/": zero or more "dir/" components
    Class,       // `index` into Parsed::classes
    Alternates,  // `index` into Parsed::alternates
  };

  Kind kind;
  char32_t unit = 0;
  std::size_t index = 0;
};

struct Parsed {
  std::vector<Token> tokens;
  std::vector<CharClass> classes;
  std::vector<std::vector<std::vector<Token>>> alternates;  // groups of alternatives
};

// The tokens of `glob`, or the reason text when it does not compile.
std::variant<Parsed, std::string> parse(std::string_view glob, GlobSyntax syntax);

}  // namespace marlox::glob

namespace marlox {

struct GlobInstruction {
  enum class Op : std::uint8_t { Unit, AnyChar, Class, StarLoop, AnyLoop, Split, Jump, Match };

  Op op;
  char32_t unit = 0;    // Unit
  std::uint32_t x = 0;  // Class: class index; Split, Jump: target
  std::uint32_t y = 0;  // Split: second target
};

// A Thompson automaton: the last instruction is the only Match.
struct GlobProgram {
  std::vector<GlobInstruction> instructions;
  std::vector<glob::CharClass> classes;

  static GlobProgram from(const glob::Parsed& parsed);
  bool matches(std::string_view path) const;
};

}  // namespace marlox
