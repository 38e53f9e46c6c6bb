/*
 * Judges a curve's currents by order of magnitude. A deliberately generous estimate is built from
 * the parameter set alone, and the largest total current in the work table is compared with a
 * multiple of it. In the transport terms, inputs that are not positive and finite drop out or take
 * a default. Neither the parameters nor the table are changed: the outcome is a plain return or a
 * RunDiscarded.
 */
#include "sim/plausibility.h"

#include <algorithm>
#include <cmath>

#include "params/number_text.h"

namespace zorvan {

namespace {

// Positive and finite, or nothing.
bool Usable(double x) { return std::isfinite(x) && x > 0.0; }

// Techniques up to 2 offer the time per point, those from 2 the drop time and those from 3 also
// the pulse time; the smallest wins. An EStep of 0.005 V at 0.1 V/s gives 0.05 s. HUGE_VAL marks
// that no time was usable and becomes 1 s, so the callers' divisions by the time stay defined.
double ShortestTime(const ParameterSet& ps) {
  double t = HUGE_VAL;
  const int technique = AsInt(ps.Technique);
  if (technique <= 2 && Usable(ps.ScanRate) && Usable(std::fabs(ps.EStep)))
    t = std::fabs(ps.EStep) / ps.ScanRate;
  if (technique >= 2 && Usable(ps.TDrop)) t = std::min<double>(t, ps.TDrop);
  if (technique >= 3 && Usable(ps.TPulse)) t = std::min<double>(t, ps.TPulse);
  return std::isfinite(t) ? t : 1.0;
}

}  // namespace

double CurrentScale(const ParameterSet& ps) {
  // The clamps keep the loops below inside species 1..4 and reactions 1..3 whatever the parameter
  // set holds.
  const int species = std::clamp(AsInt(ps.MechSpecies), 1, 4);
  const int nHet = std::clamp(AsInt(ps.NHet), 0, 3);
  const int nHom = std::clamp(AsInt(ps.NHom), 0, 3);
  double concentration = 0.0, dMax = 0.0, cMax = 0.0;
  for (int k = 1; k <= species; ++k) {
    if (Usable(ps.CInit[k])) concentration += ps.CInit[k];
    if (Usable(ps.CInit[k])) cMax = std::max<double>(cMax, ps.CInit[k]);
    if (Usable(ps.DCoef[k])) dMax = std::max<double>(dMax, ps.DCoef[k]);
  }
  double electrons = 0.0;
  // A reaction without a usable electron count still counts as one electron, and the floor below
  // keeps a mechanism without electrode reactions from zeroing the scale.
  for (int r = 1; r <= nHet; ++r) electrons += Usable(ps.NElec[r]) ? double(ps.NElec[r]) : 1.0;
  electrons = std::max(electrons, 1.0);
  double kMax = 0.0;
  for (int h = 1; h <= nHom; ++h)
    kMax = std::max({kMax, Usable(ps.ForwardRate[h]) ? double(ps.ForwardRate[h]) : 0.0,
                     Usable(ps.BackwardRate[h]) ? double(ps.BackwardRate[h]) : 0.0});
  // A second-order rate constant is per mol/L: at most the largest
  // concentration above 1 M makes it faster.
  kMax *= std::max(1.0, cMax);

  const double t = ShortestTime(ps);
  // With D = 1e-5 cm2/s and t = 0.05 s the diffusion term is about 0.008 cm/s. Rates are added,
  // not compared, so the sum is never below the fastest route.
  double rate = std::sqrt(dMax / (kPi * t)) + std::sqrt(dMax * kMax);
  // Electrodes 2-6 are sized by their radius, 7 is the thin film, 8 the rotating disk.
  const int electrode = AsInt(ps.Electrode);
  if (electrode >= 2 && electrode <= 6 && Usable(ps.Radius)) rate += 4.0 * dMax / ps.Radius;
  if (electrode == 7 && Usable(ps.Length)) rate += ps.Length / t;
  if (electrode == 8 && Usable(ps.Omega) && Usable(ps.Viscosity))
    rate += 0.62 * std::pow(dMax, 2.0 / 3.0) * std::sqrt(ps.Omega) * std::pow(ps.Viscosity, -1.0 / 6.0);
  const double area = Usable(ps.Area) ? double(ps.Area) : 0.0;
  // mol/L to mol/cm3.
  double scale = electrons * kFaraday * area * concentration * 1e-3 * rate;
  // Charging: the fastest potential change of the program.
  if (Usable(ps.Cdl)) {
    double slope = Usable(ps.ScanRate) ? double(ps.ScanRate) : 0.0;
    slope += (std::fabs(ps.EStep) + std::fabs(ps.EPulse)) / t;
    scale += ps.Cdl * area * slope;
  }
  return scale;
}

void CheckPlausibleCurrents(const ParameterSet& ps, const WorkTables& work) {
  const double limit = kPlausibilityFactor * CurrentScale(ps);
  // A limit that overflowed gives nothing to compare with, so the curve is kept.
  if (!std::isfinite(limit)) return;
  const int n = std::clamp(AsInt(ps.NData), 0, kMaxPoints);
  const int tc = std::clamp(AsInt(ps.TotalColumn), 0, 7);
  double worst = 0.0;
  for (int p = 1; p <= n; ++p) worst = std::max(worst, std::fabs(work.CurveWork.at(p, tc)));
  if (!(worst > limit)) return;

  // The largest rate constant the mechanism uses.
  std::string name;
  // Starting below 0 lets a constant of 0 be named; the strict comparison keeps the first of equal
  // ones.
  double value = -1.0;
  auto consider = [&](const char* base, int i, double k) {
    if (std::isfinite(k) && k > value) {
      value = k;
      name = std::string(base) + "(" + std::to_string(i) + ")";
    }
  };
  for (int r = 1; r <= std::clamp(AsInt(ps.NHet), 0, 3); ++r) consider("ks", r, ps.StdRate[r]);
  for (int h = 1; h <= std::clamp(AsInt(ps.NHom), 0, 3); ++h) {
    consider("kf", h, ps.ForwardRate[h]);
    consider("kb", h, ps.BackwardRate[h]);
  }
  std::string why = "the current reaches " + PlainNumber(worst) + " A, more than " +
                    PlainNumber(kPlausibilityFactor) + " times the " + PlainNumber(CurrentScale(ps)) +
                    " A that the concentrations, area and time scale of this experiment can carry";
  if (!name.empty())
    why += "; the largest rate constant, " + name + " = " + PlainNumber(value) +
           ", is the likely cause: try a smaller one";
  // False because no message has been shown yet; the text travels in the exception.
  throw RunDiscarded(why, false);
}

}  // namespace zorvan
