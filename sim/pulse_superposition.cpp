#include "sim/pulse_superposition.h"

#include <cmath>

#include "params/core.h"

namespace zorvan {

double StepResponse::operator()(double e, double t) const {
  return spherical ? CurrentSpherical(e, couple, t, radius) : CurrentPlanar(e, couple, t);
}

int PulseSubSteps(double tDrop, double tPulse) {
  const double k = std::nearbyint(std::fmax(Div(tDrop, tPulse), 2.0));
  if (!(k <= kMaxPulseSubSteps)) throw RuntimeError(err::kOverflow);
  int steps = static_cast<int>(k);
  if (steps % 2 != 0) ++steps;
  return steps;
}

double NormalPulseCurrent(const StepResponse& r, double eBase, double ePulsed, int subSteps, double tPulse) {
  const double whole = Finite(subSteps * tPulse);
  return Finite(r(eBase, whole) + (r(ePulsed, tPulse) - r(eBase, tPulse)));
}

double DifferentialPulseCurrent(const StepResponse& r, double e, double pulse, int subSteps, double tPulse) {
  const double before = r(e, Finite((subSteps - 1) * tPulse));
  const double after = r(e, Finite(subSteps * tPulse)) + (r(e + pulse, tPulse) - r(e, tPulse));
  return Finite(after - before);
}

void SquareWaveCurrents(const StepResponse& r, const double* e, int n, double ePulse, double tPulse,
                        double* out, std::vector<double>& work) {
  if (n <= 0) return;
  const int halves = 2 * n;
  work.assign(static_cast<size_t>(3 * halves), 0.0);
  double* current = work.data();        // current at the end of each half, summed over responses
  double* previous = current + halves;  // R(E_{j-1}, m tp) for m = 1 .. halves - j + 1
  double* roots = previous + halves;    // sqrt(m tp)
  for (int m = 1; m <= halves; ++m) roots[m - 1] = Sqrt(m * tPulse);
  auto potential = [&](int j) {  // half j = 0 .. halves-1
    const double base = e[j / 2];
    return j % 2 == 0 ? base - ePulse : base + ePulse;
  };
  auto rates = [&](double ej) {
    return r.spherical ? SphericalRates(ej, r.couple, r.radius) : PlanarRates(ej, r.couple);
  };
  // Response row of the first half: the step from the bulk.
  {
    const SampledRates first = rates(potential(0));
    for (int m = 1; m <= halves; ++m) {
      const double v = SampledCurrent(first, roots[m - 1]);
      previous[m - 1] = v;
      current[m - 1] = v;
    }
  }
  // Each later change of potential adds R(E_j, .) - R(E_{j-1}, .) from its
  // own start on; the row of E_j replaces that of E_{j-1} as it goes.
  for (int j = 1; j < halves; ++j) {
    const double ej = potential(j);
    if (ej == potential(j - 1)) continue;  // no change, no new response
    const SampledRates now = rates(ej);
    for (int m = 1; m <= halves - j; ++m) {
      const double v = SampledCurrent(now, roots[m - 1]);
      current[j + m - 1] += v - previous[m - 1];
      previous[m - 1] = v;
    }
  }
  for (int p = 0; p < n; ++p) out[p] = Finite(current[2 * p + 1] - current[2 * p]);
}

}  // namespace zorvan

namespace zorvan {

double ReversibleSquareWavePeak(double nfPulse, double nfStep) {
  const double step = std::fabs(nfStep);
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(nfPulse)) throw RuntimeError(err::kInvalidCall);
  // The history far before the wave does not matter once the reduced
  // fraction there is below e^-12; at most 2000 points on each side.
  const int side = static_cast<int>(std::fmin(std::ceil(12.0 / step), 2000.0));
  const int points = 2 * side + 1;
  const int halves = 2 * points;
  std::vector<double> fraction(static_cast<size_t>(halves)), rootInverse(static_cast<size_t>(halves) + 1);
  for (int j = 0; j < halves; ++j) {
    const double xi = (side - j / 2) * step + (j % 2 == 0 ? -nfPulse : nfPulse);
    fraction[static_cast<size_t>(j)] = 1.0 / (1.0 + std::exp(std::fmin(xi, 700.0)));
  }
  for (int m = 1; m <= halves; ++m) rootInverse[static_cast<size_t>(m)] = 1.0 / std::sqrt(double(m));
  auto current = [&](int k) {  // at the end of half k, from the bulk (fraction 0)
    double s = 0.0, last = 0.0;
    for (int j = 0; j <= k; ++j) {
      s += (fraction[static_cast<size_t>(j)] - last) * rootInverse[static_cast<size_t>(k - j + 1)];
      last = fraction[static_cast<size_t>(j)];
    }
    return s;
  };
  double peak = 0.0;
  for (int p = 0; p < points; ++p) {
    const double net = current(2 * p + 1) - current(2 * p);
    if (std::fabs(net) > std::fabs(peak)) peak = net;
  }
  return peak;
}

}  // namespace zorvan
