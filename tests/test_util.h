// Shared test helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "params/core.h"
#include "params/curve_store.h"
#include "params/number_text.h"
#include "params/parameter_set.h"
#include "sim/mechanisms.h"

namespace zorvan::testing {

inline constexpr double kTempK = 298.14;  // 25 degrees C
inline const double kFrt = kFaraday / (kGasConst * kTempK);

// The parameter set as the experimental dialog's defaults load it, for
// mechanism mech, technique tech and electrode electrode: 0.3 V to -0.3 V in
// 5 mV steps at 10 mV/s, one sweep, td 0.5 s, tp 0.05 s, pulse -0.05 V, one
// electron, ks = 1e4 cm/s, alpha 0.5, E0' 0.1 / -0.1 / -0.2 V, kf 10 and kb
// 0.01 (Keq 1000), D = 1e-5 cm2/s, 1 mM of A and nothing else, 1 cm2, radius
// 0.2821 cm, length 0.01 cm, viscosity 0.01 cm2/s at 100 rpm, 25 degrees C.
inline ParameterSet DefaultParameters(int mech = 1, int tech = 1, int electrode = 1) {
  ParameterSet ps;
  const MechanismInfo& info = Mechanism(mech);
  ps.Mechanism = mech;
  ps.MechSpecies = info.species;
  ps.NSpecies = info.species;
  ps.NHet = info.nHet;
  ps.NHom = info.nHom;
  ps.Technique = tech;
  ps.Electrode = electrode;
  ps.CaseCode = tech * 10 + electrode;
  ps.EStart = 0.3;
  ps.EEnd = -0.3;
  ps.EStep = 0.005;
  ps.ScanRate = 0.01;
  ps.NCycles = 0.5;
  ps.TDrop = 0.5;
  ps.TPulse = 0.05;
  ps.EPulse = -0.05;
  ps.TempK = kTempK;
  ps.FRT = kFrt;
  ps.RTF = 1.0 / kFrt;
  ps.Area = 1.0;
  ps.Radius = 0.2821;
  ps.Length = 0.01;
  ps.Viscosity = 0.01;
  ps.Omega = 100 * kPi / 30;
  const double formal[4] = {0.0, 0.1, -0.1, -0.2};
  for (int r = 1; r <= 3; ++r) {
    ps.StdRate[r] = 1e4;
    ps.Alpha[r] = 0.5;
    ps.NElec[r] = 1;
    ps.EFormal[r] = formal[r];
    ps.ForwardRate[r] = 10;
    ps.BackwardRate[r] = 0.01;
    ps.EquilConst[r] = 1000;
    ps.PCoef[r] = 1;
  }
  for (int k = 1; k <= 4; ++k) {
    ps.DCoef[k] = 1e-5;
    ps.CInit[k] = 0;
  }
  ps.CInit[1] = 1e-3;
  return ps;
}

// The number printed after label in line (read leniently, as a user reads it
// off the results window); NaN, and a failure, when the line lacks the label.
inline double NumberAfter(const std::string& line, const std::string& label) {
  const size_t at = line.find(label);
  EXPECT_NE(at, std::string::npos) << "no \"" << label << "\" in \"" << line << "\"";
  if (at == std::string::npos) return NAN;
  return ReadNumber(std::string_view(line).substr(at + label.size()));
}

// Points 1 .. NData of curve slot c.
inline std::vector<double> SlotValues(const ParameterSet& ps, const CurveStore& cs, int c) {
  std::vector<double> v;
  for (int p = 1; p <= AsInt(ps.NData); ++p) v.push_back(cs.IData.at(p, c));
  return v;
}

// Relative closeness with an absolute floor for values near zero; NaN never
// passes.
inline ::testing::AssertionResult IsClose(double actual, double expected, double relTol,
                                          double absTol = 0.0) {
  if (std::isnan(actual) || std::isnan(expected))
    return ::testing::AssertionFailure() << "NaN: actual " << actual << ", expected " << expected;
  double diff = std::fabs(actual - expected);
  double allowed = std::max(absTol, relTol * std::fabs(expected));
  if (diff <= allowed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "actual " << actual << ", expected " << expected << ", difference " << diff << " > allowed "
         << allowed << " (relative " << (expected != 0 ? diff / std::fabs(expected) : diff) << ")";
}

}  // namespace zorvan::testing

#define EXPECT_CLOSE(actual, expected, relTol) \
  EXPECT_TRUE(::zorvan::testing::IsClose((actual), (expected), (relTol)))
#define EXPECT_CLOSE_ABS(actual, expected, relTol, absTol) \
  EXPECT_TRUE(::zorvan::testing::IsClose((actual), (expected), (relTol), (absTol)))
