/*
 * Compiles parsed glob tokens into a flat instruction list and runs that list over a path as a
 * Thompson automaton. Compiler appends instructions token by token and ends with the single Match.
 * It back-patches each Split and Jump target once the code it skips has been emitted. matches
 * walks the path one unit at a time, keeping two StateSet bitsets of live instruction indexes and
 * expanding each step through add_closure. It accepts when Match is live after the last unit.
 */
#include "marlox-engine/glob_program.h"

#include <array>
#include <cstring>

namespace marlox {

namespace {

using Op = GlobInstruction::Op;
using glob::Token;

class Compiler {
 public:
  explicit Compiler(const glob::Parsed& parsed) : parsed_(parsed) {}

  // Match is emitted last so matches can test index size - 1, and Class instructions refer to the
  // copied classes by index.
  GlobProgram run() {
    sequence(parsed_.tokens);
    emit(Op::Match);
    program_.classes = parsed_.classes;
    return std::move(program_);
  }

 private:
  std::uint32_t here() const { return static_cast<std::uint32_t>(program_.instructions.size()); }
  std::uint32_t emit(Op op, char32_t unit = 0, std::uint32_t x = 0, std::uint32_t y = 0) {
    program_.instructions.push_back(GlobInstruction{op, unit, x, y});
    return here() - 1;
  }

  void sequence(const std::vector<Token>& tokens) {
    for (const Token& token : tokens) one(token);
  }

  void one(const Token& token) {
    switch (token.kind) {
      case Token::Kind::Literal:
        emit(Op::Unit, token.unit);
        break;
      case Token::Kind::AnyChar:
        emit(Op::AnyChar);
        break;
      case Token::Kind::Star:
        emit(Op::StarLoop);
        break;
      case Token::Kind::AnyRun:
        emit(Op::AnyLoop);
        break;
      case Token::Kind::DirsOpt: {  // (.*/)?
        // here() + 1 is read before the push, so x enters the AnyLoop, and y is patched to the
        // index past the '/' to form the skip branch. At index 4 this gives Split 4 (x 5, y 7),
        // AnyLoop 5, Unit '/' 6.
        const std::uint32_t split = emit(Op::Split, 0, here() + 1);
        emit(Op::AnyLoop);
        emit(Op::Unit, '/');
        program_.instructions[split].y = here();
        break;
      }
      case Token::Kind::Class:
        emit(Op::Class, 0, static_cast<std::uint32_t>(token.index));
        break;
      case Token::Kind::Alternates:
        alternates(parsed_.alternates[token.index]);
        break;
    }
  }

  // Each alternative except the last is entered by a Split whose y, patched after that
  // alternative's Jump, leads to the next alternative, and every Jump goes to the end of the
  // group. {go,py} at 0 gives Split (x 1, y 4), g 1, o 2, Jump 3 to 6, p 4, y 5, and an empty last
  // alternative emits nothing.
  void alternates(const std::vector<std::vector<Token>>& group) {
    std::vector<std::uint32_t> jumps;
    for (std::size_t i = 0; i < group.size(); ++i) {
      const bool last = i + 1 == group.size();
      const std::uint32_t split = last ? 0 : emit(Op::Split, 0, here() + 1);
      sequence(group[i]);
      if (last) break;
      jumps.push_back(emit(Op::Jump));
      program_.instructions[split].y = here();
    }
    for (std::uint32_t jump : jumps) program_.instructions[jump].x = here();
  }

  const glob::Parsed& parsed_;
  GlobProgram program_;
};

// A set of instruction indexes; small programs stay on the stack.
class StateSet {
 public:
  // 65 instructions need 2 words; up to 4 words (256 indexes) fit in inline_, and words_ points at
  // inline_ or heap_.
  explicit StateSet(std::size_t size) : count_((size + 63) / 64) {
    if (count_ > inline_.size()) heap_.resize(count_);
    words_ = count_ > inline_.size() ? heap_.data() : inline_.data();
    clear();
  }
  // Copying is deleted because a copy's words_ would still point at the source's inline_.
  StateSet(const StateSet&) = delete;
  StateSet& operator=(const StateSet&) = delete;

  void clear() { std::memset(words_, 0, count_ * sizeof(std::uint64_t)); }
  bool test(std::uint32_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }
  void set(std::uint32_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
  bool empty() const {
    for (std::size_t w = 0; w < count_; ++w) {
      if (words_[w] != 0) return false;
    }
    return true;
  }
  template <typename F>
  void for_each(F&& visit) const {
    for (std::size_t w = 0; w < count_; ++w) {
      for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        visit(static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits)));
      }
    }
  }

 private:
  std::size_t count_;
  std::array<std::uint64_t, 4> inline_;
  std::vector<std::uint64_t> heap_;
  std::uint64_t* words_;
};

// Adds `pc` and everything reachable from it without consuming input.
void add_closure(const GlobProgram& program, StateSet& set, std::uint32_t pc) {
  // The set doubles as the visited mark, so cycles through Split and Jump stop and shared targets
  // are followed once.
  if (set.test(pc)) return;
  set.set(pc);
  const GlobInstruction& in = program.instructions[pc];
  switch (in.op) {
    case Op::Split:
      add_closure(program, set, in.x);
      add_closure(program, set, in.y);
      break;
    case Op::Jump:
      add_closure(program, set, in.x);
      break;
    // A loop stays in the set to consume later units, and pc + 1 is added for zero repetitions.
    case Op::StarLoop:
    case Op::AnyLoop:
      add_closure(program, set, pc + 1);
      break;
    default:
      break;
  }
}

}  // namespace

GlobProgram GlobProgram::from(const glob::Parsed& parsed) {
  return Compiler(parsed).run();
}

bool GlobProgram::matches(std::string_view path) const {
  const std::size_t size = instructions.size();
  StateSet first(size), second(size);
  StateSet* current = &first;
  StateSet* next = &second;
  add_closure(*this, *current, 0);
  std::size_t pos = 0;
  while (pos < path.size()) {
    const char32_t unit = glob::next_unit(path, pos);
    const bool separator = unit == '/';
    next->clear();
    // Only consuming instructions act here; Split, Jump and Match were already expanded into their
    // targets by add_closure.
    current->for_each([&](std::uint32_t pc) {
      const GlobInstruction& in = instructions[pc];
      switch (in.op) {
        case Op::Unit:
          if (unit == in.unit) add_closure(*this, *next, pc + 1);
          break;
        case Op::AnyChar:
          if (!separator) add_closure(*this, *next, pc + 1);
          break;
        case Op::Class:
          if (!separator && classes[in.x].contains(unit)) add_closure(*this, *next, pc + 1);
          break;
        case Op::StarLoop:
          if (!separator) add_closure(*this, *next, pc);
          break;
        case Op::AnyLoop:
          add_closure(*this, *next, pc);
          break;
        default:
          break;
      }
    });
    // Once the next set is empty no later unit can revive a state, so the rest of the path is
    // skipped.
    if (next->empty()) return false;
    std::swap(current, next);
  }
  // For an empty path only the start closure counts: "*" reaches Match through StarLoop's exit, so
  // it matches "".
  return current->test(static_cast<std::uint32_t>(size - 1));
}

}  // namespace marlox
