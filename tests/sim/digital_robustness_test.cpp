// The digital engine with every mechanism, technique and electrode, with
// inputs that make no physical sense, and on its error paths: it never
// crashes or hangs, never writes a non-finite number, ends a failed run with
// one run-time error, and leaves the points it did not finish alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "digital_fixture.h"
#include "test_util.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::DigitalRun;
using digital_test::RunEngine;
using digital_test::SetProgram;

constexpr double kUntouched = 7.25;  // written before a run into every cell

// A run whose inputs are changed after the potential program is built, with
// every output cell set to kUntouched beforehand.
std::unique_ptr<DigitalRun> RunChanged(const ParameterSet& base,
                                       const std::function<void(DigitalRun&)>& change, double cycles = 0.5,
                                       double ru = 0.0) {
  auto run = std::make_unique<DigitalRun>();
  run->ps = base;
  SetProgram(run->ps, run->eData, cycles);
  if (change) change(*run);
  run->work->CurveWork.Fill(kUntouched);
  run->work->SurfConc.Fill(kUntouched);
  digital_test::Simulate(*run, ru);
  return run;
}

// Every cell is either untouched or a finite number, and a cell past the
// mechanism's columns or species is untouched.
void ExpectOutputsSound(const DigitalRun& run, const std::string& what) {
  const int nHet = AsInt(run.ps.NHet), species = AsInt(run.ps.MechSpecies);
  for (int p = 1; p <= run.NData(); ++p) {
    for (int r = 1; r <= 7; ++r) {
      const double v = run.work->CurveWork(p, r);
      ASSERT_TRUE(std::isfinite(v)) << what << ", point " << p << ", column " << r;
      if (r > nHet) {
        ASSERT_EQ(v, kUntouched) << what << ", point " << p << ", column " << r;
      }
    }
    for (int k = 1; k <= 4; ++k) {
      const double v = run.work->SurfConc(p, k);
      ASSERT_TRUE(std::isfinite(v)) << what << ", point " << p << ", species " << k;
      if (k > species) {
        ASSERT_EQ(v, kUntouched) << what << ", point " << p << ", species " << k;
      }
    }
  }
}

std::string Describe(int mech, int tech, int electrode) {
  return "mechanism " + std::to_string(mech) + ", technique " + std::to_string(tech) + ", electrode " +
         std::to_string(electrode);
}

// Every mechanism with every technique at every electrode, as a short cycle
// (26 points). Electrodes that share their coefficients give the same
// currents for the same area: 2, 3 and 4, and 5 and 6. The thin film (a
// 0.01 cm layer) and the rotating disk (100 rpm) have grids of their own.
TEST(DigitalRobustness, EveryMechanismTechniqueAndElectrode) {
  for (int mech = 1; mech <= 17; ++mech) {
    for (int tech = 1; tech <= 5; ++tech) {
      std::unique_ptr<DigitalRun> family[9];
      for (int electrode = 1; electrode <= 8; ++electrode) {
        ParameterSet ps = DefaultParameters(mech, tech, electrode);
        ps.EStep = 0.05;
        ps.Radius = 0.005;
        ps.CInit[3] = 0.5e-3;  // C, for the mechanisms that start from it
        ps.Length = 0.01;
        ps.Omega = 100 * kPi / 30;
        ps.Viscosity = 0.01;
        auto run = RunChanged(ps, nullptr, 1.0);
        const std::string what = Describe(mech, tech, electrode);
        ASSERT_TRUE(run->errors.empty()) << what << ": " << run->errors.front();
        ExpectOutputsSound(*run, what);
        double largest = 0;
        for (int p = 1; p <= run->NData(); ++p) largest = std::fmax(largest, std::fabs(run->I(p)));
        EXPECT_GT(largest, 1e-7) << what;
        const int same = electrode == 3 || electrode == 4 ? 2 : electrode == 6 ? 5 : 0;
        if (same != 0) {
          for (int p = 1; p <= run->NData(); ++p)
            for (int r = 1; r <= AsInt(ps.NHet); ++r) {
              ASSERT_EQ(run->I(p, r), family[same]->I(p, r)) << what << ", point " << p;
            }
        }
        family[electrode] = std::move(run);
      }
    }
  }
}

// Inputs that make no physical sense: each run either finishes or reports
// one failure, and every number it wrote is finite.
TEST(DigitalRobustness, NonsenseInputsNeverGiveNonFiniteNumbers) {
  struct Change {
    const char* name;
    std::function<void(DigitalRun&)> apply;
    double ru;
  };
  const Change changes[] = {
      {"negative D of B", [](DigitalRun& r) { r.ps.DCoef[2] = -1e-5; }, 0},
      {"zero D of B", [](DigitalRun& r) { r.ps.DCoef[2] = 0; }, 0},
      {"zero radius", [](DigitalRun& r) { r.ps.Radius = 0; }, 0},
      {"negative radius", [](DigitalRun& r) { r.ps.Radius = -0.01; }, 0},
      {"huge radius", [](DigitalRun& r) { r.ps.Radius = 1e200; }, 0},
      {"fast chemistry", [](DigitalRun& r) { r.ps.ForwardRate[1] = r.ps.ForwardRate[2] = 1e12; }, 0},
      {"absurd chemistry", [](DigitalRun& r) { r.ps.ForwardRate[1] = 1e250; }, 0},
      {"negative chemistry", [](DigitalRun& r) { r.ps.ForwardRate[1] = -10; }, 0},
      {"negative second step", [](DigitalRun& r) { r.ps.BackwardRate[2] = -1e3; }, 0},
      {"alpha 3", [](DigitalRun& r) { r.ps.Alpha[1] = 3; }, 0},
      {"ks 0", [](DigitalRun& r) { r.ps.StdRate[1] = r.ps.StdRate[2] = 0; }, 0},
      {"ks 1e300", [](DigitalRun& r) { r.ps.StdRate[1] = 1e300; }, 0},
      {"zero step", [](DigitalRun& r) { r.ps.EStep = 0; }, 0},
      {"zero drop time", [](DigitalRun& r) { r.ps.TDrop = 0; }, 0},
      {"zero pulse time", [](DigitalRun& r) { r.ps.TPulse = 0; }, 0},
      {"zero temperature", [](DigitalRun& r) { r.ps.TempK = 0; }, 0},
      {"huge F/RT", [](DigitalRun& r) { r.ps.FRT = 1e6; }, 0},
      {"huge pulse", [](DigitalRun& r) { r.ps.EPulse = 40; }, 0},
      {"negative concentration", [](DigitalRun& r) { r.ps.CInit[2] = -2e-3; }, 0},
      {"fractional p", [](DigitalRun& r) { r.ps.PCoef[1] = 2.5; }, 0},
      {"zero area", [](DigitalRun& r) { r.ps.Area = 0; }, 0},
      {"no points", [](DigitalRun& r) { r.ps.NData = 0; }, 0},
      {"huge resistance", [](DigitalRun&) {}, 1e15},
      {"resistance with fast chemistry", [](DigitalRun& r) { r.ps.ForwardRate[1] = 1e6; }, 1e3},
  };
  for (const Change& c : changes) {
    for (int mech : {1, 3, 13, 16, 17}) {
      for (int tech = 1; tech <= 5; ++tech) {
        for (int electrode : {1, 2, 5}) {
          ParameterSet ps = DefaultParameters(mech, tech, electrode);
          ps.EStep = 0.05;
          ps.CInit[3] = 0.5e-3;
          auto run = RunChanged(ps, c.apply, 0.5, c.ru);
          const std::string what = std::string(c.name) + ", " + Describe(mech, tech, electrode);
          ASSERT_LE(run->errors.size(), 1u) << what;
          if (!run->errors.empty()) {
            const std::string& m = run->errors.front();
            // A second-order step whose equations no non-negative
            // concentrations satisfy stops the run, naming its reaction.
            EXPECT_TRUE(m == err::kDivisionByZero || m == err::kOverflow || m == err::kSubscript ||
                        m == err::kInvalidCall || m == kSingularMatrixMessage ||
                        m.find("have no non-negative solution") != std::string::npos)
                << what << ": " << m;
          }
          ExpectOutputsSound(*run, what);
        }
      }
    }
  }
}

// Failures reported with their descriptions; the driver's zeros (here
// kUntouched) stay in every point the run did not finish.
TEST(DigitalRobustness, FailuresAreReportedOnceAndLeaveUnfinishedPoints) {
  struct Case {
    const char* name;
    std::function<void(DigitalRun&)> apply;
    const char* description;
  };
  const Case cases[] = {
      {"no species present", [](DigitalRun& r) { r.ps.CInit[1] = 0; }, "Division by zero"},
      {"no species diffuses", [](DigitalRun& r) { r.ps.DCoef[1] = r.ps.DCoef[2] = 0; }, "Division by zero"},
      {"no mechanism", [](DigitalRun& r) { r.ps.Mechanism = 0; }, "Invalid procedure call or argument"},
      {"counts of another mechanism", [](DigitalRun& r) { r.ps.NHet = 2; }, "Subscript out of range"},
      {"zero pulse time",
       [](DigitalRun& r) {
         r.ps.Technique = 3;
         r.ps.TPulse = 0;
       },
       "Division by zero"},
      {"endless drop",
       [](DigitalRun& r) {
         r.ps.Technique = 4;
         r.ps.TDrop = 1e9;
       },
       "Overflow"},
      {"sphere of negative radius",
       [](DigitalRun& r) {
         r.ps.Electrode = 2;
         r.ps.Radius = -0.01;
       },
       "Invalid procedure call or argument"},
      {"cylinder of zero radius",
       [](DigitalRun& r) {
         r.ps.Electrode = 5;
         r.ps.Radius = 0;
       },
       "Division by zero"},
  };
  for (const Case& c : cases) {
    auto run = RunChanged(DefaultParameters(1), c.apply);
    ASSERT_EQ(run->errors.size(), 1u) << c.name;
    EXPECT_EQ(run->errors.front(), c.description) << c.name;
    for (int p = 1; p <= run->NData(); ++p) {
      EXPECT_EQ(run->I(p), kUntouched) << c.name;
      EXPECT_EQ(run->work->SurfConc(p, 1), kUntouched) << c.name;
    }
  }
}

// An exponential that overflows at point 5 (a potential 100 V off): points
// 1 to 4 hold what a clean run gives, points 5 onward are not touched.
TEST(DigitalRobustness, OverflowMidwayKeepsFinishedPoints) {
  const ParameterSet ps = DefaultParameters(1);
  auto clean = RunChanged(ps, nullptr);
  auto run = RunChanged(ps, [](DigitalRun& r) { r.eData(5) = -100.0; });
  ASSERT_EQ(run->errors.size(), 1u);
  EXPECT_EQ(run->errors.front(), err::kOverflow);
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(run->I(p), clean->I(p));
    EXPECT_EQ(run->work->SurfConc(p, 2), clean->work->SurfConc(p, 2));
  }
  for (int p = 5; p <= run->NData(); ++p) {
    EXPECT_EQ(run->I(p), kUntouched);
    EXPECT_EQ(run->work->SurfConc(p, 1), kUntouched);
  }
}

// A singular box matrix: mechanism 13 whose second homogeneous step has
// kf = 0 and kb dt = -1, so that in the last box (which exchanges nothing,
// d = 1) the row of A vanishes. The run ends there with the singular-matrix
// error; nothing else is reported or written.
TEST(DigitalRobustness, SingularMatrixEndsTheRun) {
  ParameterSet ps = DefaultParameters(13);
  ps.ForwardRate[2] = 0;
  ps.BackwardRate[2] = -1.0 / ps.TDrop;
  auto run = RunChanged(ps, nullptr);
  ASSERT_EQ(run->info.boxes, 9);  // round(8.70): box 9 has no exchange coefficients
  ASSERT_EQ(run->errors.size(), 1u);
  EXPECT_EQ(run->errors.front(), kSingularMatrixMessage);
  for (int p = 1; p <= run->NData(); ++p) EXPECT_EQ(run->I(p), kUntouched);
}

}  // namespace
}  // namespace zorvan
