// The run-time error every computation raises, and checked arithmetic that
// raises it instead of producing an infinity or a NaN. The lowest layer: the
// standard library only.
#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

namespace zorvan {

// The descriptions of the run-time errors, as the messages show them after
// their prefix.
namespace err {
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kSubscript = "Subscript out of range";
inline constexpr const char* kInvalidCall = "Invalid procedure call or argument";
inline constexpr const char* kTypeMismatch = "Type mismatch";
inline constexpr const char* kPastEnd = "Input past end of file";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathAccess = "Path/File access error";
inline constexpr const char* kPermission = "Permission denied";
}  // namespace err

// A run-time error with its description. Raised wherever the
// arithmetic would fail (division by zero, overflow, invalid argument) or an
// index would leave a table, and caught at the top of each long operation.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& description) : std::runtime_error(description) {}
  const char* Description() const noexcept { return what(); }
};

// Checked arithmetic: each raises the error the operation runs into instead
// of producing an infinity or a NaN.
inline double Finite(double x) {
  if (!std::isfinite(x)) throw RuntimeError(err::kOverflow);
  return x;
}
inline double Div(double a, double b) {
  if (b == 0.0) throw RuntimeError(err::kDivisionByZero);
  return Finite(a / b);
}
inline double Exp(double x) { return Finite(std::exp(x)); }
inline double Sqrt(double x) {
  if (x < 0.0 || std::isnan(x)) throw RuntimeError(err::kInvalidCall);
  return std::sqrt(x);
}
inline double Log(double x) {
  if (!(x > 0.0)) throw RuntimeError(err::kInvalidCall);
  return std::log(x);
}
inline double Pow(double x, double y) { return Finite(std::pow(x, y)); }

}  // namespace zorvan
