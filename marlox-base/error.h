#pragma once

// The one shape in which failures cross the engine's interfaces and reach the run driver:
// an error record, and a result that holds either a value or such a record.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace marlox {

enum class ErrorKind {
  Usage,   // a value of the command line that the run cannot use
  Read,    // a file or stream could not be read
  Write,   // a file could not be written, or may not be
  Toml,    // a configuration file that is not valid TOML or does not fit its keys
  Json,    // a baseline file that is not valid JSON or does not have a baseline's shape
  Config,  // a configuration that reads well but cannot be used
  Scan,    // a scan whose findings cannot be trusted or that found nothing
  Output,  // the report could not be written
};

struct Error {
  ErrorKind kind = ErrorKind::Usage;
  std::string path;                   // the file it is about, as users see it; empty for none
  std::optional<std::size_t> line;    // 1-based, where known
  std::optional<std::size_t> column;  // with `line`, counted as the file's reader counts
  std::string message;

  // What users read: "{path}: " unless there is no path, then the message with its place
  // as the kind shows one: "TOML parse error at line 3, column 7: {message}" for TOML,
  // "{message} at line 3 column 7" for JSON.
  std::string text() const;

  bool operator==(const Error&) const = default;
};

// A value, or the error that took its place.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }
  Error& error() { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success without a value, or an error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  const Error& error() const { return *error_; }
  Error& error() { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace marlox
