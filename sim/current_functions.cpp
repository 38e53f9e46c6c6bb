/*
 * Computes currents in two stages. Butler–Volmer rates at a potential are first condensed into a
 * flux and a rate sum, which SampledCurrent then combines with the square root of time. The pulse
 * functions are differences of two such currents, while the rotating disk has no time and uses the
 * rates directly.
 */
#include "sim/current_functions.h"

#include <cmath>

#include "numerics/error_function.h"
#include "params/core.h"

namespace zorvan {

namespace {

// x^y for a fractional exponent y < 0: a zero base divides by zero, a
// negative one has no real power.
double NegativePower(double x, double y) {
  if (x == 0.0) throw RuntimeError(err::kDivisionByZero);
  if (x < 0.0 || std::isnan(x)) throw RuntimeError(err::kInvalidCall);
  return Pow(x, y);
}

struct Rates {
  double kf, kb, flux;  // reduction and oxidation rate constants, n (kf Cox - kb Cred)
};

// Butler–Volmer rates at potential e.
Rates ButlerVolmer(double e, const Couple& k) {
  // Below e0 eta is negative, which favours reduction: with alpha 0.5 and eta -2, kf is about 2.72
  // ks and kb about 0.37 ks.
  double eta = Finite(k.n * k.frt * (e - k.e0));
  Rates r{};
  r.kf = Finite(k.ks * Exp(-k.alpha * eta));
  r.kb = Finite(k.ks * Exp((1.0 - k.alpha) * eta));
  r.flux = Finite(k.n * (Finite(r.kf * k.cOx) - Finite(r.kb * k.cRed)));
  return r;
}

}  // namespace

SampledRates PlanarRates(double e, const Couple& k) {
  Rates r = ButlerVolmer(e, k);
  SampledRates out;
  out.flux = r.flux;
  out.h = Finite(Div(r.kf, k.gOx) + Div(r.kb, k.gRed));
  return out;
}

SampledRates SphericalRates(double e, const Couple& k, double radius) {
  Rates r = ButlerVolmer(e, k);
  // The sphere adds sqrt(D)/radius to the rate sum; a larger radius shrinks this term and phi,
  // approaching the planar result.
  double s = Div(k.gOx, radius);
  SampledRates out;
  out.flux = r.flux;
  out.h = Finite(Div(r.kf, k.gOx) + Div(r.kb, k.gRed) + s);
  out.phi = Div(s, out.h);
  out.spherical = true;
  return out;
}

double SampledCurrent(const SampledRates& r, double rootT) {
  const double erfcPart = ScaledErfc(Finite(r.h * rootT));
  if (!r.spherical) return Finite(r.flux * erfcPart);
  // phi is the part that does not decay with time; only the remaining 1 - phi is weighted by the
  // time-dependent factor.
  return Finite(r.flux * Finite((1.0 - r.phi) * erfcPart + r.phi));
}

double CurrentPlanar(double e, const Couple& k, double t) {
  return SampledCurrent(PlanarRates(e, k), Sqrt(t));
}

double CurrentSpherical(double e, const Couple& k, double t, double radius) {
  return SampledCurrent(SphericalRates(e, k, radius), Sqrt(t));
}

double CurrentRotatingDisk(double e, const Couple& k, double viscosity, double omega) {
  Rates r = ButlerVolmer(e, k);
  double transport = Finite(0.62 * NegativePower(viscosity, -1.0 / 6.0) * Sqrt(omega));
  double kinetic = Finite(Finite(NegativePower(k.gOx, -2.0 / 3.0) * r.kf) +
                          Finite(NegativePower(k.gRed, -2.0 / 3.0) * r.kb));
  // Slow kinetics leave nearly the bare flux; fast kinetics make transport set the limit.
  return Div(r.flux, 1.0 + Div(kinetic, transport));
}

double CurrentDifferentialPulsePlanar(double e, const Couple& k, double p, double tPulse, double tDrop) {
  // Only the pulse term's time is stretched: with tDrop equal to tPulse the factor is 2^0.15,
  // about 1.11.
  double tLate = Finite(tPulse * Pow(Div(tDrop + tPulse, tDrop), 0.15));
  return Finite(CurrentPlanar(e + p, k, tLate) - CurrentPlanar(e, k, tPulse));
}

double CurrentDifferentialPulseSpherical(double e, const Couple& k, double p, double tPulse, double tDrop,
                                         double radius) {
  // Here the base term's time is shortened instead: tDrop 1 and tPulse 0.5 give 0.5 * 2 / 2.5 =
  // 0.4.
  double tBase = Finite(tPulse * Div(tDrop + 1.0, tDrop + tPulse + 1.0));
  return Finite(CurrentSpherical(e + p, k, tPulse, radius) - CurrentSpherical(e, k, tBase, radius));
}

// Each term starts afresh from the bulk concentrations, so nothing carries over from the opposite
// pulse or earlier points.
double CurrentSquareWavePlanar(double e, const Couple& k, double ePulse, double tPulse) {
  return Finite(CurrentPlanar(e + ePulse, k, tPulse) - CurrentPlanar(e - ePulse, k, tPulse));
}

double CurrentSquareWaveSpherical(double e, const Couple& k, double ePulse, double tPulse, double radius) {
  return Finite(CurrentSpherical(e + ePulse, k, tPulse, radius) -
                CurrentSpherical(e - ePulse, k, tPulse, radius));
}

}  // namespace zorvan
