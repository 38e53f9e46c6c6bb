// Core value types shared by every module above the numerics: the parameter
// set's number-or-empty value, 1-based bounds-checked tables, the physical
// constants and the store's capacities. The run-time error and the checked
// arithmetic come from numerics/checked.h.
#pragma once

#include <array>
#include <cmath>

#include "numerics/checked.h"

namespace zorvan {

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

// Physical constants, with the digits every formula of the program uses.
inline constexpr double kFaraday = 96484.6;
inline constexpr double kGasConst = 8.31441;
inline constexpr double kKelvinOffset = 273.14;
inline constexpr double kPi = 3.141592654;
inline constexpr double kSqrtPi = 1.77245385;
inline constexpr double kSqrt2 = 1.4142136;

// The end of the message of every failed simulation or fit, after the
// failure's description.
inline constexpr const char* kSimulationErrorTail = "! Please try again by other initial values.";

// Capacities of the curve store and the tables.
inline constexpr int kMaxPoints = 4000;
inline constexpr int kMaxCurves = 5;
inline constexpr int kMaxPeaks = 20;

}  // namespace zorvan
