// Core value types shared by every module: the parameter set's number-or-empty
// value, 1-based bounds-checked tables, and the run-time error that long
// operations catch at their top.
#pragma once

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zorvan {

// The system's descriptions of run-time errors, as shown after a message prefix.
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

// A run-time error with the system's description. Raised wherever the
// arithmetic would fail (division by zero, overflow, invalid argument) or an
// index would leave a table, and caught at the top of each long operation.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& description) : std::runtime_error(description) {}
  const char* Description() const noexcept { return what(); }
};

// A parameter-set value: a double or the empty state. Empty counts as 0 in
// arithmetic and comparisons and prints as nothing.
struct Num {
  double v = 0.0;
  bool set = false;

  constexpr Num() = default;
  constexpr Num(double x) : v(x), set(true) {}     // NOLINT(google-explicit-constructor)
  constexpr operator double() const { return v; }  // NOLINT(google-explicit-constructor)
  constexpr bool Empty() const { return !set; }
  constexpr void Clear() {
    v = 0.0;
    set = false;
  }
  constexpr Num& operator+=(double x) { return *this = v + x; }
  constexpr Num& operator-=(double x) { return *this = v - x; }
  constexpr Num& operator*=(double x) { return *this = v * x; }
};

// A table indexed Lo..Hi (inclusive). operator() checks the index and raises
// "Subscript out of range"; operator[] is the unchecked form for inner loops
// whose bounds are established beforehand.
template <class T, int Lo, int Hi>
struct Table {
  static_assert(Hi >= Lo);
  static constexpr int kLo = Lo;
  static constexpr int kHi = Hi;
  std::array<T, Hi - Lo + 1> d{};

  static constexpr bool InRange(int i) { return i >= Lo && i <= Hi; }
  T& operator()(int i) {
    if (!InRange(i)) throw RuntimeError(err::kSubscript);
    return d[static_cast<size_t>(i - Lo)];
  }
  const T& operator()(int i) const {
    if (!InRange(i)) throw RuntimeError(err::kSubscript);
    return d[static_cast<size_t>(i - Lo)];
  }
  T& operator[](int i) { return d[static_cast<size_t>(i - Lo)]; }
  const T& operator[](int i) const { return d[static_cast<size_t>(i - Lo)]; }
  void Fill(const T& x) { d.fill(x); }
};

// A two-index table, rows R0..R1 by columns C0..C1, stored row-major.
template <class T, int R0, int R1, int C0, int C1>
struct Table2 {
  static constexpr int kRows = R1 - R0 + 1;
  static constexpr int kCols = C1 - C0 + 1;
  std::array<T, static_cast<size_t>(kRows) * kCols> d{};

  static constexpr bool InRange(int i, int j) { return i >= R0 && i <= R1 && j >= C0 && j <= C1; }
  T& operator()(int i, int j) {
    if (!InRange(i, j)) throw RuntimeError(err::kSubscript);
    return at(i, j);
  }
  const T& operator()(int i, int j) const {
    if (!InRange(i, j)) throw RuntimeError(err::kSubscript);
    return at(i, j);
  }
  T& at(int i, int j) { return d[static_cast<size_t>(i - R0) * kCols + static_cast<size_t>(j - C0)]; }
  const T& at(int i, int j) const {
    return d[static_cast<size_t>(i - R0) * kCols + static_cast<size_t>(j - C0)];
  }
  void Fill(const T& x) { d.fill(x); }
};

// Checked arithmetic: each raises the error the operation would be in the
// system's own terms instead of producing an infinity or a NaN.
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

// Physical constants as the system writes them everywhere.
inline constexpr double kFaraday = 96484.6;
inline constexpr double kGasConst = 8.31441;
inline constexpr double kKelvinOffset = 273.14;
inline constexpr double kPi = 3.141592654;
inline constexpr double kSqrtPi = 1.77245385;
inline constexpr double kSqrt2 = 1.4142136;

// Capacities of the curve store and the tables.
inline constexpr int kMaxPoints = 4000;
inline constexpr int kMaxCurves = 5;
inline constexpr int kMaxPeaks = 20;

}  // namespace zorvan
