// The scaled complementary error function of the closed-form current
// functions.
#pragma once

namespace zorvan {

// exp(x^2) * erfc(x): a continued fraction for |x| >= 1.5, a power series
// below. Relative error below 1e-6 everywhere (largest just under the branch
// edge, where the series loses digits to 1 - erf(x)). Raises RuntimeError
// when x or the result passes the double range.
double ScaledErfc(double x);

}  // namespace zorvan
