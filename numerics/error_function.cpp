#include "numerics/error_function.h"

#include <cmath>

#include "numerics/checked.h"

namespace zorvan {

namespace {

// The constants as the error function writes them.
constexpr double kErfSqrtPi = 1.7724539;
constexpr double kErfSqrt2 = 1.4142136;

}  // namespace

double ScaledErfc(double x) {
  Finite(x);
  if (std::fabs(x) >= 1.5) {
    // Continued fraction of erfc, reflected for negative x:
    // exp(x^2) erfc(-x) = 2 exp(x^2) - exp(x^2) erfc(x).
    double a = 0.0;
    if (x <= 0.0) {
      a = 2.0 * Exp(x * x);
      x = -x;
    }
    int k = 2 + static_cast<int>(std::floor(32.0 / x));
    double y = Finite(x * kErfSqrt2);
    double v = 1.0 / y;
    for (int repeat = k; repeat > 0; --repeat) {
      v = v * k;
      v = v + y;
      v = 1.0 / v;
      k = k - 1;
    }
    v = v * kErfSqrt2 / kErfSqrtPi;
    if (a != 0.0) v = -v;
    return Finite(v + a);
  }
  // Power series of erf in Horner form, k terms.
  double x2 = x * x;
  int k = 2 + static_cast<int>(std::floor(9.0 * std::fabs(x)));
  double v = k / (k + x2);
  for (int repeat = k; repeat > 0; --repeat) {
    v = v * (0.5 - k) * x2 / (k * (k + 0.5)) + 1.0;
    k = k - 1;
  }
  v = 2.0 * x * v / kErfSqrtPi;
  return (1.0 - v) * std::exp(x2);
}

}  // namespace zorvan
