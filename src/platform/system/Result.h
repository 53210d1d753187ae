#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sys {

// Why an expected failure happened (a file that is missing, short or malformed).
struct Error {
  std::string reason;
};

// The value of an operation that can fail for a reason the caller must handle.
// Callers decide the fallback; nothing here throws for an expected failure.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  const std::string& reason() const { return error().reason; }

 private:
  std::variant<T, Error> state_;
};

// The outcome of an operation that returns nothing but can fail.
class Status {
 public:
  Status() = default;
  Status(Error error) : failed_(true), error_(std::move(error)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  const std::string& reason() const { return error_.reason; }

 private:
  bool failed_ = false;
  Error error_;
};

inline Error Fail(std::string reason) { return Error{std::move(reason)}; }

}  // namespace sys
