// Exceptions, formatting and number conversion of the framework layer.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>

namespace qz {

// Base of every exception the library raises; holds the message text only.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

class EConvertError : public Exception {
  using Exception::Exception;
};
class EListError : public Exception {
  using Exception::Exception;
};
class EStreamError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EMathError : public Exception {
  using Exception::Exception;
};
class EComponentError : public Exception {
  using Exception::Exception;
};

// One argument of Format: an integer or a string.
class FormatArg {
 public:
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T v) : isInt_(true), int_(static_cast<int64_t>(v)) {}    // NOLINT: implicit by design
  FormatArg(bool v) : isInt_(true), int_(v ? 1 : 0) {}               // NOLINT
  FormatArg(const std::string& s) : isInt_(false), str_(s) {}        // NOLINT
  FormatArg(std::string&& s) : isInt_(false), str_(std::move(s)) {}  // NOLINT
  FormatArg(const char* s) : isInt_(false), str_(s ? s : "") {}      // NOLINT

  bool IsInt() const { return isInt_; }
  int64_t Int() const { return int_; }
  const std::string& Str() const { return str_; }

 private:
  bool isInt_;
  int64_t int_ = 0;
  std::string str_;
};

// The framework's Format: %s, %d, %u, %x (upper-case hex), %%, with optional '-' flag,
// width and precision ("%.2x" is at least two hex digits, "%.3s" at most three characters).
// A specifier that does not match its argument, or a missing argument, raises EConvertError.
std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args);

// Upper-case hex of the low 64 bits, at least `digits` digits.
std::string IntToHex(uint64_t value, int digits);
// Decimal text of a signed integer.
std::string IntToStr(int64_t value);
// Decimal or "$"/"0x"-prefixed hex text to a 32-bit signed integer; raises EConvertError
// naming the text ("'xyz' is not a valid integer value").
int32_t StrToInt(const std::string& s);
int64_t StrToInt64(const std::string& s);
// Like StrToInt, but returns `fallback` instead of raising.
int32_t StrToIntDef(const std::string& s, int32_t fallback);

std::string UpperCase(std::string s);
std::string LowerCase(std::string s);
std::string Trim(const std::string& s);
bool SameText(const std::string& a, const std::string& b);  // ASCII case-insensitive
int CompareText(const std::string& a, const std::string& b);

}  // namespace qz
