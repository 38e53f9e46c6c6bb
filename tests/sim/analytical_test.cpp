// Analytical simulation: the scaled complementary error function, the current
// functions' limits, and every case code's curve against closed-form
// voltammetry (Cottrell, Randles–Sevcik and the reversible sweep series,
// Levich, the reversible thin layer). The engine is run directly on a state
// whose parameter set and potential program the test fills itself, the way
// the driver does between clearing the work table and adding the charging
// current; one test at the end runs the whole Simulate command.
#include "sim/analytical.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/theoretical.h"
#include "app/analysis_commands.h"
#include "app/app_state.h"
#include "app/forms_model.h"
#include "app/read_parameters.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "numerics/error_function.h"
#include "sim/current_functions.h"
#include "sim/driver.h"
#include "test_util.h"

namespace zorvan {
namespace {

// The true constants, for the closed-form references.
const double kTruePi = std::acos(-1.0);
const double kFRT = testing::kFrt;

// ---- ScaledErfc -------------------------------------------------------------

TEST(ScaledErfcTest, MatchesTheStandardLibraryOnBothBranches) {
  // The series (|x| < 1.5) loses digits to 1 - erf(x) just below the branch
  // edge and the constants carry eight digits: 1e-6 relative covers both.
  const double xs[] = {0.0, 1e-8, 0.1,  0.5, 1.0, 1.3,  1.49, 1.4999, 1.5,  1.5001, 1.7,  2.0,  3.0,
                       5.0, 10.0, 26.0, 1e3, 1e6, -0.3, -1.0, -1.49,  -1.5, -1.7,   -2.0, -3.0, -5.0};
  double worst = 0.0, worstX = 0.0;
  for (double x : xs) {
    // Beyond x = 26 exp(x^2) overflows: the asymptotic series, whose next
    // term is below 1e-10 there.
    double x2 = x * x;
    double reference =
        x < 26.0 ? std::exp(x2) * std::erfc(x)
                 : (1.0 - 0.5 / x2 + 0.75 / (x2 * x2) - 1.875 / (x2 * x2 * x2)) / (std::sqrt(kTruePi) * x);
    double rel = std::fabs(ScaledErfc(x) / reference - 1.0);
    if (rel > worst) {
      worst = rel;
      worstX = x;
    }
    EXPECT_LT(rel, 1e-6) << "x = " << x;
  }
  // A dense sweep over the series branch and the edge.
  for (int i = -149; i <= 300; ++i) {
    double x = i / 100.0;
    double rel = std::fabs(ScaledErfc(x) / (std::exp(x * x) * std::erfc(x)) - 1.0);
    if (rel > worst) {
      worst = rel;
      worstX = x;
    }
  }
  EXPECT_LT(worst, 1e-6);
  RecordProperty("max_relative_difference", std::to_string(worst) + " at x = " + std::to_string(worstX));
  std::printf("ScaledErfc: largest relative difference %.3g at x = %g\n", worst, worstX);
}

TEST(ScaledErfcTest, WorkedValues) {
  EXPECT_EQ(ScaledErfc(0.0), 1.0);
  // The reflection of the asymptotic branch: exp(4) erfc(-2) = 2 exp(4) - exp(4) erfc(2).
  EXPECT_CLOSE(ScaledErfc(-2.0), 2.0 * std::exp(4.0) - ScaledErfc(2.0), 1e-14);
  // 1.5 takes the continued fraction (23 levels); just below it the series.
  EXPECT_CLOSE(ScaledErfc(1.5), std::exp(2.25) * std::erfc(1.5), 1e-7);
  EXPECT_THROW(ScaledErfc(-30.0), RuntimeError);  // 2 exp(900) overflows
}

// ---- Current functions ------------------------------------------------------

Couple Reversible() {
  Couple k;
  k.ks = 1e4;
  k.alpha = 0.5;
  k.n = 1;
  k.e0 = 0.1;
  k.cOx = 1e-3;
  k.gOx = std::sqrt(1e-5);
  k.cRed = 0;
  k.gRed = std::sqrt(1e-5);
  k.frt = kFRT;
  return k;
}

// n C sqrt(D / (pi t)), per unit of F A 0.001.
double Cottrell(double n, double c, double d, double t) { return n * c * std::sqrt(d / (kTruePi * t)); }

TEST(CurrentFunctionsTest, PlanarReachesTheCottrellLimit) {
  // Far negative of E0 with a fast couple the current is diffusion limited.
  for (double t : {0.01, 0.5, 10.0}) {
    for (double n : {1.0, 2.0}) {
      Couple k = Reversible();
      k.n = n;
      EXPECT_CLOSE(CurrentPlanar(-0.5, k, t), Cottrell(n, 1e-3, 1e-5, t), 1e-6) << "t " << t << " n " << n;
    }
  }
  // At E0 a reversible couple with equal D gives half of it.
  EXPECT_CLOSE(CurrentPlanar(0.1, Reversible(), 0.5), 0.5 * Cottrell(1, 1e-3, 1e-5, 0.5), 1e-6);
  // A totally irreversible couple gives kf C exp(kf^2 t / D) erfc(...): the
  // kinetic current at short times is n kf C.
  Couple slow = Reversible();
  slow.ks = 1e-9;
  double kf = 1e-9 * std::exp(-0.5 * kFRT * (0.0 - 0.1));
  EXPECT_CLOSE(CurrentPlanar(0.0, slow, 1e-3), kf * 1e-3, 1e-6);
}

TEST(CurrentFunctionsTest, SphericalAndRotatingDiskLimits) {
  // Sphere: Cottrell plus the steady-state term n C D / r.
  double r = 0.01;
  EXPECT_CLOSE(CurrentSpherical(-0.5, Reversible(), 0.5, r), Cottrell(1, 1e-3, 1e-5, 0.5) + 1e-3 * 1e-5 / r,
               1e-6);
  // Rotating disk: Levich, 0.62 n D^(2/3) omega^(1/2) nu^(-1/6) C.
  Couple disk = Reversible();
  disk.gOx = disk.gRed = 1e-5;
  double omega = 100 * kPi / 30, nu = 0.01;
  double levich = 0.62 * std::pow(1e-5, 2.0 / 3.0) * std::sqrt(omega) * std::pow(nu, -1.0 / 6.0) * 1e-3;
  EXPECT_CLOSE(CurrentRotatingDisk(-0.5, disk, nu, omega), levich, 1e-6);
  EXPECT_CLOSE(CurrentRotatingDisk(0.1, disk, nu, omega), 0.5 * levich, 1e-6);
}

TEST(CurrentFunctionsTest, ArithmeticFailuresRaise) {
  Couple k = Reversible();
  EXPECT_THROW(CurrentSpherical(0.0, k, 0.5, 0.0), RuntimeError);  // zero radius
  Couple noD = Reversible();
  noD.gRed = 0;
  EXPECT_THROW(CurrentPlanar(0.0, noD, 0.5), RuntimeError);  // zero diffusion coefficient
  Couple far = Reversible();
  far.e0 = 40.0;  // exp of 0.5 * 39 * 40 overflows
  EXPECT_THROW(CurrentPlanar(0.0, far, 0.5), RuntimeError);
  EXPECT_THROW(CurrentPlanar(0.0, k, -1.0), RuntimeError);  // negative time
  EXPECT_THROW(CurrentRotatingDisk(0.0, k, 0.01, 0.0), RuntimeError);
}

// ---- The per-point loop and the corrections --------------------------------

// A state filled the way ReadParameters and the driver leave it: the
// dialog's defaults, mechanism 1, pre-equilibrated at EStart.
struct Analytical : ::testing::Test {
  RecordingPlatform platform;
  State st{platform};

  void SetUp() override {
    st.ps = testing::DefaultParameters();
    Select(1, 1, 1);
    PreEquilibrate();
  }

  void Select(int technique, int electrode, int mechanism) {
    st.ps.Technique = technique;
    st.ps.Electrode = electrode;
    st.ps.CaseCode = technique * 10 + electrode;
    st.ps.Mechanism = mechanism;
    st.ps.NHet = mechanism == 4 ? 2 : 1;
  }
  // The experimental dialog's initial concentrations of A and B at EStart.
  void PreEquilibrate(double total = 1e-3) {
    double x = std::exp(kFRT * (st.ps.EFormal(1) - st.ps.EStart));
    st.ps.CInit(1) = total / (1 + x);
    st.ps.CInit(2) = total * x / (1 + x);
  }
  // Step so that td = E step / v, as the dialog derives it.
  void Step(double h) {
    st.ps.EStep = h;
    st.ps.TDrop = h / st.ps.ScanRate;
  }

  // What the driver does around the engine: program, cleared columns, the
  // per-point currents, the total, the corrections.
  void Run() {
    ParameterSet& ps = st.ps;
    ps.ScanSign = ps.EEnd > ps.EStart ? 1.0 : -1.0;
    int sp = static_cast<int>(std::nearbyint(std::fabs((ps.EEnd - ps.EStart) / ps.EStep))) + 1;
    ps.SweepPoints = sp;
    ps.NData = 2 * sp * ps.NCycles;
    auto& e = st.cs.EData;
    for (int i = 1; i <= sp; ++i) e(i) = ps.EStart + ps.EStep * (i - 1) * ps.ScanSign;
    if (ps.NCycles >= 1)
      for (int i = 1; i <= sp; ++i) e(sp + i) = e(sp - i + 1);
    if (ps.NCycles == 2)
      for (int i = 1; i <= 2 * sp; ++i) e(2 * sp + i) = e(i);
    int nHet = AsInt(ps.NHet);
    ps.TotalColumn = nHet + 1;
    for (int p = 1; p <= N(); ++p)
      for (int c = 1; c <= nHet + 1; ++c) st.work.CurveWork(p, c) = 0;
    ComputeAnalyticalCurrents(st.ps, st.cs.EData, st.work);
    for (int p = 1; p <= N(); ++p) {
      double sum = 0;
      for (int r = 1; r <= nHet; ++r) sum += st.work.CurveWork(p, r);
      st.work.CurveWork(p, nHet + 1) = sum;
    }
    ApplyAnalyticalCorrections(st.ps, st.cs.EData, st.work);
  }
  int N() const { return AsInt(st.ps.NData); }
  double Total(int p) const { return st.work.CurveWork(p, AsInt(st.ps.TotalColumn)); }
  int PeakIndex() const {
    int best = 1;
    for (int p = 1; p <= N(); ++p)
      if (Total(p) > Total(best)) best = p;
    return best;
  }
  // F A C in A per (cm/s): the scale of every reference current (C in mol/cm^3).
  double FAC(double c = 1e-3) const { return kFaraday * st.ps.Area * c * 1e-3; }
};

// The reversible sweep: i = n F A C sqrt(D n f v) * sum_j (-1)^(j+1) sqrt(j) exp(-j xi),
// xi = n f (E - E0), valid where xi > 0; its maximum 0.4463 at E0 - 28.5 mV / n.
double SweepSeries(double xi) {
  double s = 0;
  for (int j = 1; j <= 400; ++j) s += (j % 2 ? 1 : -1) * std::sqrt(j) * std::exp(-j * xi);
  return s;
}

struct SweepCase {
  double h, tDrop;   // tDrop 0: td = h / v
  double peakTol;    // relative, Randles–Sevcik
  double seriesTol;  // relative, foot of the wave against the series
};

TEST_F(Analytical, PlanarSweepMeetsRandlesSevcikAtEveryStep) {
  // The discrete semi-derivative converges as h shrinks: 0.3 % high at 5 mV,
  // below 0.02 % at 1 and 0.5 mV; the foot (xi from 1.2 to 3) within 1.7 % at
  // 5 mV and 0.4 % below. The result does not depend on td.
  const SweepCase cases[] = {
      {0.005, 0, 5e-3, 2e-2},   {0.001, 0, 1e-3, 5e-3},    {0.0005, 0, 1e-3, 5e-3},
      {0.001, 0.5, 1e-3, 5e-3}, {0.0005, 3.0, 1e-3, 5e-3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("h = " + std::to_string(c.h) + ", td = " + std::to_string(c.tDrop));
    Step(c.h);
    if (c.tDrop > 0) st.ps.TDrop = c.tDrop;
    Run();
    double sigma = kFRT * st.ps.ScanRate;
    double scale = FAC() * std::sqrt(1e-5 * sigma);
    double randlesSevcik = 0.4463 * scale;
    int peak = PeakIndex();
    EXPECT_CLOSE(Total(peak), randlesSevcik, c.peakTol);
    EXPECT_NEAR(st.cs.EData(peak), 0.1 - 1.109 / kFRT, c.h);
    std::printf("Randles-Sevcik, h = %g V, td = %g s: peak %.6g A, expected %.6g A (%+.3f %%) at %.4f V\n",
                c.h, double(st.ps.TDrop), Total(peak), randlesSevcik, 100 * (Total(peak) / randlesSevcik - 1),
                st.cs.EData(peak));
    double worst = 0;
    for (int p = 1; p <= N(); ++p) {
      double xi = kFRT * (st.cs.EData(p) - 0.1);
      if (xi < 1.2 || xi > 3) continue;
      worst = std::max(worst, std::fabs(Total(p) / (scale * SweepSeries(xi)) - 1));
    }
    EXPECT_LT(worst, c.seriesTol);
  }
}

TEST_F(Analytical, ThinFilmSweepIsTheReversibleThinLayer) {
  // The reduced fraction of the film follows Nernst's law, so the height is
  // n^2 F^2 A v L C / (4 R T) whatever the film thickness, td or D, and the
  // wave sits at E0 whatever the E step. 1e-3 relative and half a step: the
  // central difference of the steps and the peak's position on the grid.
  Select(1, 7, 1);
  st.ps.EStart = 0.5;
  st.ps.EEnd = -0.3;
  for (double length : {0.01, 1e-4}) {
    for (auto [d, h] : {std::pair{1e-5, 0.001}, std::pair{1e-7, 0.002}, std::pair{1e-5, 0.005}}) {
      SCOPED_TRACE("L = " + std::to_string(length) + ", D = " + std::to_string(d) + ", step " +
                   std::to_string(h));
      st.ps.Length = length;
      st.ps.DCoef(1) = st.ps.DCoef(2) = d;
      Step(h);
      PreEquilibrate();
      Run();
      int peak = PeakIndex();
      double hubbard = FAC() * kFRT * st.ps.ScanRate * length / 4;
      // The central difference of the charge falls short of the derivative
      // by about (f h)^2 / 12 at the peak.
      const double tol = std::max(1e-3, std::pow(kFRT * h, 2) / 10);
      EXPECT_CLOSE(Total(peak), hubbard, tol);
      EXPECT_NEAR(st.cs.EData(peak), 0.1, h / 2 + 1e-9);
      // The theoretical-peak command reports the same reversible peak.
      const TheoreticalResult theory = TheoreticalResults(st.ps, 1);
      EXPECT_NEAR(st.cs.EData(peak), theory.Erev, h / 2 + 1e-9);
      EXPECT_CLOSE(Total(peak), theory.Irev, tol);
    }
  }
}

TEST_F(Analytical, ThinFilmWaveOfEachCoupleCarriesItsOwnCharge) {
  // Mechanism 4 at a thin film with D_C = 4 D_A: the second couple's wave
  // still has the height n^2 F^2 A v L C_C / (4 R T) of the film's content
  // (Faraday's law; scaled by D_A instead it would come out twice as high),
  // at its own E0.
  Select(1, 7, 4);
  st.ps.EStart = 0.5;
  st.ps.EEnd = -0.6;
  st.ps.EFormal(2) = -0.2;
  st.ps.CInit(3) = 2e-3;
  st.ps.DCoef(3) = st.ps.DCoef(4) = 4e-5;
  Step(0.001);
  Run();
  int peak = 1;
  for (int p = 1; p <= N(); ++p)
    if (st.work.CurveWork(p, 2) > st.work.CurveWork(peak, 2)) peak = p;
  EXPECT_CLOSE(st.work.CurveWork(peak, 2), FAC(2e-3) * kFRT * st.ps.ScanRate * 0.01 / 4, 1e-3);
  EXPECT_NEAR(st.cs.EData(peak), -0.2, 0.0005);
}

TEST_F(Analytical, RotatingDiskSweepIsTheLevichWave) {
  // The steady-state wave itself: rising monotonically to the Levich current,
  // half of it at E0 (no pre-equilibration here, so that C_red = 0).
  Select(1, 8, 1);
  st.ps.CInit(1) = 1e-3;
  st.ps.CInit(2) = 0;
  Run();
  double levich =
      0.62 * FAC() * std::pow(1e-5, 2.0 / 3.0) * std::sqrt(double(st.ps.Omega)) * std::pow(0.01, -1.0 / 6.0);
  EXPECT_CLOSE(Total(N()), levich, 1e-5);
  int atE0 = 41;
  ASSERT_NEAR(st.cs.EData(atE0), 0.1, 1e-12);
  EXPECT_CLOSE(Total(atE0), 0.5 * levich, 1e-5);
  for (int p = 2; p <= N(); ++p) EXPECT_GE(Total(p), Total(p - 1)) << "point " << p;
  std::printf("Levich: last point %.6g A, expected %.6g A\n", Total(N()), levich);
}

// One row of the case-code table: what to read off the curve and what it must be.
struct CodeCase {
  int technique, electrode;
  const char* shape;
  std::function<double(Analytical&)> measured, expected;
  double tol;
};

TEST_F(Analytical, EveryCaseCodeHasItsShape) {
  const double r = 0.01;  // small sphere, so the steady-state terms show
  auto last = [](Analytical& a) { return a.Total(a.N()); };
  auto cottrell = [](double t) {
    return [t](Analytical& a) { return a.FAC(a.st.ps.CInit(1)) * std::sqrt(1e-5 / (kTruePi * t)); };
  };
  auto sphere = [r](double t) {
    return [t, r](Analytical& a) {
      return a.FAC(a.st.ps.CInit(1)) * (std::sqrt(1e-5 / (kTruePi * t)) + 1e-5 / r);
    };
  };
  auto levich = [](Analytical& a) {
    return 0.62 * a.FAC(a.st.ps.CInit(1)) * std::pow(1e-5, 2.0 / 3.0) * std::sqrt(double(a.st.ps.Omega)) *
           std::pow(0.01, -1.0 / 6.0);
  };
  const CodeCase cases[] = {
      // The spherical sweep is the planar one plus the sphere's steady state
      // n F A D C / r: measured on the last point against the planar sweep.
      {1, 2, "spherical sweep: planar sweep + nFADC/r",
       [](Analytical& a) {
         double sphere = a.Total(a.N());
         a.Select(1, 1, 1);
         a.Run();
         return sphere - a.Total(a.N());
       },
       [r](Analytical& a) { return a.FAC(a.st.ps.CInit(1)) * 1e-5 / r; }, 1e-6},
      {2, 1, "DC planar plateau = Cottrell(td)", last, cottrell(0.5), 1e-6},
      {2, 2, "DC spherical plateau = Cottrell(td) + nFADC/r", last, sphere(0.5), 1e-6},
      {2, 7, "DC thin film: planar sampled current", last, cottrell(0.5), 1e-6},
      {2, 8, "DC rotating disk plateau = Levich", last, levich, 1e-5},
      // E + EPulse is 50 mV further negative: the last points sit on the plateau.
      {3, 1, "normal pulse planar plateau = Cottrell(tp)", last, cottrell(0.05), 1e-6},
      {3, 2, "normal pulse spherical plateau = sphere(tp)", last, sphere(0.05), 1e-6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    SetUp();
    st.ps.Radius = r;
    Select(c.technique, c.electrode, 1);
    Run();
    double expected = c.expected(*this);
    EXPECT_CLOSE(c.measured(*this), expected, c.tol);
  }
}

// ---- Pulse techniques against the exact reversible history ------------------

// The reference, written for the test: a reversible couple with equal D, held
// at e[0], e[1], ... for sub-steps of tp each, from a solution at equilibrium
// with the oxidised surface concentration c0. Nernst's law fixes the surface
// concentration c_j = total / (1 + exp(-f (e_j - e0'))) of each sub-step
// (oxidised form) and semi-infinite diffusion superposes the Cottrell
// responses of its changes:
// i_k = n F A sqrt(D / pi) sum_j (c_{j-1} - c_j) / sqrt((k - j + 1) tp).
// Returns i_k in amperes (A = 1 cm^2, n = 1, concentrations in mol/L).
std::vector<double> ReversibleHistory(const std::vector<double>& e, double e0, double total, double c0,
                                      double d, double tp) {
  std::vector<double> surface(e.size()), current(e.size());
  for (size_t j = 0; j < e.size(); ++j) surface[j] = total / (1.0 + std::exp(-kFRT * (e[j] - e0)));
  for (size_t k = 0; k < e.size(); ++k) {
    double sum = 0.0, last = c0;
    for (size_t j = 0; j <= k; ++j) {
      sum += (last - surface[j]) / std::sqrt(double(k - j + 1) * tp);
      last = surface[j];
    }
    current[k] = kFaraday * 1e-3 * std::sqrt(d / kTruePi) * sum;
  }
  return current;
}

// The net peak of the reference staircase in units of n F A C sqrt(D/(pi tp)),
// halves in the textbook order (the pulse in the scan direction first) or in
// the program's (E - EPulse first with EPulse = -Esw: the other way round).
double NetPeak(double esw, double des, bool textbookOrder) {
  std::vector<double> e;
  for (double base = 0.45; base > -0.25; base -= des) {
    e.push_back(textbookOrder ? base - esw : base + esw);
    e.push_back(textbookOrder ? base + esw : base - esw);
  }
  const auto i = ReversibleHistory(e, 0.1, 1e-3, 1e-3, 1e-5, 1.0);
  double peak = 0.0;
  for (size_t p = 0; p + 1 < e.size(); p += 2)
    peak = std::max(peak, textbookOrder ? i[p] - i[p + 1] : i[p + 1] - i[p]);
  return peak / (kFaraday * 1e-3 * 1e-3 * std::sqrt(1e-5 / kTruePi));
}

TEST(PulseReference, ReproducesTheTabulatedSquareWavePeaks) {
  // n Esw = 50 mV: 0.9281 at dEs = 10 mV and 0.9186 at 5 mV (the published
  // table); in the program's order of the halves 0.8838 and 0.8954.
  EXPECT_NEAR(NetPeak(0.05, 0.010, true), 0.9281, 2e-4);
  EXPECT_NEAR(NetPeak(0.05, 0.005, true), 0.9186, 2e-4);
  EXPECT_NEAR(NetPeak(0.05, 0.010, false), 0.8838, 2e-4);
  EXPECT_NEAR(NetPeak(0.05, 0.005, false), 0.8954, 2e-4);
}

TEST_F(Analytical, PulseCurrentsFollowTheExactReversibleHistory) {
  // A fast couple (ks = 1e4 cm/s) at equilibrium with EStart, every point of
  // each pulse technique against the reference over the program's own
  // sub-steps. 1e-5 of the largest current: the couple's finite ks.
  const double total = 1e-3, c0 = st.ps.CInit(1);
  const double tp = st.ps.TPulse;
  for (int tech : {3, 4, 5}) {
    SCOPED_TRACE("technique " + std::to_string(tech));
    SetUp();
    Select(tech, 1, 1);
    Run();
    const int n = N();
    std::vector<double> expected(static_cast<size_t>(n) + 1);
    if (tech == 5) {
      std::vector<double> e;
      for (int p = 1; p <= n; ++p) {
        e.push_back(st.cs.EData(p) - st.ps.EPulse);
        e.push_back(st.cs.EData(p) + st.ps.EPulse);
      }
      const auto i = ReversibleHistory(e, 0.1, total, c0, 1e-5, tp);
      for (int p = 1; p <= n; ++p) expected[p] = i[2 * p - 1] - i[2 * p - 2];
    } else {
      const int k = 10;  // td / tp sub-steps on each fresh drop
      for (int p = 1; p <= n; ++p) {
        const double base = tech == 3 ? double(st.ps.EStart) : st.cs.EData(p);
        std::vector<double> e(k, base);
        e.back() = st.cs.EData(p) + st.ps.EPulse;
        const auto i = ReversibleHistory(e, 0.1, total, c0, 1e-5, tp);
        expected[p] = tech == 3 ? i[k - 1] : i[k - 1] - i[k - 2];
      }
    }
    double largest = 0.0, worst = 0.0;
    for (int p = 1; p <= n; ++p) largest = std::max(largest, std::fabs(expected[p]));
    for (int p = 1; p <= n; ++p) worst = std::max(worst, std::fabs(Total(p) - expected[p]));
    EXPECT_LT(worst, 1e-5 * largest);
  }
  // The square-wave net peak sits at E0 with the program-order height.
  SetUp();
  Select(5, 1, 1);
  Run();
  EXPECT_NEAR(st.cs.EData(PeakIndex()), 0.1, 1e-9);
  EXPECT_NEAR(Total(PeakIndex()) / (FAC() * std::sqrt(1e-5 / (kTruePi * 0.05))), 0.8954, 3e-4);
}

TEST_F(Analytical, EveryCombinationIsFiniteAndTheUnbuiltOnesAreZero) {
  const int zeroCodes[] = {37, 38, 47, 48, 57, 58};
  for (int tech = 1; tech <= 5; ++tech) {
    for (int electrode = 1; electrode <= 8; ++electrode) {
      int code = tech * 10 + electrode;
      SCOPED_TRACE("CaseCode " + std::to_string(code));
      SetUp();
      st.ps.NCycles = 1;  // forward and back
      Select(tech, electrode, 1);
      ASSERT_NO_THROW(Run());
      bool zero = std::find(std::begin(zeroCodes), std::end(zeroCodes), code) != std::end(zeroCodes);
      double largest = 0;
      for (int p = 1; p <= N(); ++p) {
        ASSERT_TRUE(std::isfinite(Total(p)));
        largest = std::max(largest, std::fabs(Total(p)));
      }
      if (zero)
        EXPECT_EQ(largest, 0.0);
      else
        EXPECT_GT(largest, 1e-7);
    }
  }
}

TEST_F(Analytical, DifferentialPulseReversesOnTheReverseSweepsOnly) {
  Select(4, 1, 1);
  st.ps.NCycles = 2;
  Run();
  int sp = AsInt(st.ps.SweepPoints);
  ASSERT_EQ(N(), 4 * sp);
  for (int p = 1; p <= sp; ++p) {
    EXPECT_EQ(Total(2 * sp + p), Total(p)) << "third sweep, point " << p;        // forward again
    EXPECT_EQ(Total(3 * sp + p), Total(sp + p)) << "fourth sweep, point " << p;  // back again
  }
  // The reverse sweep pulses the other way: at the forward peak's potential
  // it gives a different current.
  int peak = PeakIndex();
  ASSERT_LE(peak, sp);
  EXPECT_NE(Total(2 * sp + 1 - peak), Total(peak));
}

TEST_F(Analytical, CatalyticMechanism) {
  // Technique 1: a large kf turns the wave into the catalytic plateau
  // n F A C sqrt(D kf); the diffusional tail adds under 0.1 %.
  Select(1, 1, 9);
  st.ps.ForwardRate(1) = 1e4;
  Run();
  EXPECT_CLOSE(Total(N()), FAC() * std::sqrt(1e-5 * 1e4), 3e-3);

  // Technique 4: the total is the plain one times sqrt(kf tp) / 1.38 and the
  // catalytic column is left alone.
  SetUp();
  Select(4, 1, 1);
  Run();
  std::vector<double> plain;
  for (int p = 1; p <= N(); ++p) plain.push_back(Total(p));
  SetUp();
  Select(4, 1, 9);
  for (int p = 1; p <= kMaxPoints; ++p) st.work.CurveWork(p, 7) = 123.0;
  Run();
  double factor = std::sqrt(10 * 0.05) / 1.38;
  for (int p = 1; p <= N(); ++p) {
    EXPECT_CLOSE(Total(p), plain[p - 1] * factor, 1e-14);
    EXPECT_EQ(st.work.CurveWork(p, 7), 123.0);
  }
}

TEST_F(Analytical, PrecedingEquilibriumShiftsTheWaveOfC) {
  // C = A + pD, A + ne = B with Keq = [A][D]^p/[C]: C is reduced through the
  // equilibrium at E0 + (RT/nF)(ln Keq - p ln [D]). DC planar: a reduction
  // plateau, Cottrell(td) of C, half of it at the shifted potential. The
  // couple's diffusion coefficients stay those of A and B.
  Select(2, 1, 17);
  st.ps.EquilConst(1) = 1e-2;
  st.ps.PCoef(1) = 1;
  st.ps.CInit(1) = 0;
  st.ps.CInit(2) = 0;
  st.ps.CInit(3) = 1e-3;
  st.ps.CInit(4) = 0.1;
  st.ps.DCoef(3) = 4e-5;
  double shifted = 0.1 + (std::log(1e-2) - std::log(0.1)) / kFRT;
  st.ps.EStart = shifted + 0.3;
  st.ps.EEnd = shifted - 0.3;
  Run();
  double cottrell = FAC() * std::sqrt(1e-5 / (kTruePi * 0.5));
  EXPECT_CLOSE(Total(N()), cottrell / (1 + std::exp(-0.3 * kFRT)), 1e-6);
  ASSERT_NEAR(st.cs.EData(61), shifted, 1e-12);
  EXPECT_CLOSE(Total(61), 0.5 * cottrell, 1e-6);

  // The pulse techniques work at EFormal itself: normal pulse, half of the
  // Cottrell(tp) plateau where E + EPulse = E0.
  Select(3, 1, 17);
  st.ps.EStart = 0.4;
  st.ps.EEnd = -0.2;
  Run();
  ASSERT_NEAR(st.cs.EData(61), 0.1, 1e-12);  // E + EPulse = 0.05
  // Ten sub-steps of tp on each drop, nine of them at EStart = 0.4, where
  // the Nernstian surface fraction is not quite 1.
  const double atStart = 1.0 / (1.0 + std::exp(-0.3 * kFRT));
  const double atE0 = FAC() * std::sqrt(1e-5 / kTruePi) *
                      ((1.0 - atStart) / std::sqrt(0.5) + (atStart - 0.5) / std::sqrt(0.05));
  EXPECT_CLOSE(Total(51), atE0, 1e-6);  // E = 0.15, E + EPulse = 0.1
}

TEST_F(Analytical, SteadyStateTermOfTheCurvedElectrodes) {
  // Codes 12 to 16 add to the planar sweep n F A D C / r (1 - exp(n f (E -
  // EStart))) / (1 + exp(n f (E - EFormal))) of species 2r-1 per step; for
  // mechanism 17 that is A, at the A/B couple's own EFormal.
  const double r = 0.01;
  st.ps.Radius = r;
  Select(1, 1, 17);
  st.ps.CInit(1) = 2e-4;
  st.ps.CInit(3) = 1e-3;
  st.ps.CInit(4) = 0.1;
  st.ps.DCoef(3) = 4e-5;
  Run();
  std::vector<double> planar;
  for (int p = 1; p <= N(); ++p) planar.push_back(Total(p));
  Select(1, 2, 17);
  Run();
  for (int p = 1; p <= N(); ++p) {
    double e = st.cs.EData(p);
    double term = FAC(2e-4) * 1e-5 / r * (1 - std::exp(kFRT * (e - 0.3))) / (1 + std::exp(kFRT * (e - 0.1)));
    EXPECT_CLOSE_ABS(Total(p) - planar[p - 1], term, 1e-9, 1e-15) << "point " << p;
  }
}

TEST_F(Analytical, CatalyticColumnAtTheRotatingDiskIsThePlanarOne) {
  // Mechanism 9, DC at the rotating disk: column 7 is the planar sampled
  // current with sqrt(D) times sqrt(pi kf td) Q, whose plateau is the
  // catalytic current n F A C sqrt(D kf) (1e-6: the erfc tail of a fast
  // couple 0.4 V past E0).
  Select(2, 8, 9);
  st.ps.CInit(2) = 0;
  st.ps.ForwardRate(1) = 1e4;
  Run();
  EXPECT_CLOSE(st.work.CurveWork(N(), 7), FAC(st.ps.CInit(1)) * std::sqrt(1e-5 * 1e4), 1e-6);
}

TEST_F(Analytical, TwoCouplesAddUp) {
  // Mechanism 4 (A/B and C/D): the total is the sum of the two columns and
  // each column is the one-couple sweep at its own formal potential.
  Select(2, 1, 4);
  st.ps.CInit(3) = 2e-3;
  st.ps.EEnd = -0.7;
  Run();
  EXPECT_CLOSE(Total(N()), st.work.CurveWork(N(), 1) + st.work.CurveWork(N(), 2), 1e-14);
  EXPECT_CLOSE(st.work.CurveWork(N(), 2), FAC(2e-3) * std::sqrt(1e-5 / (kTruePi * 0.5)), 1e-6);
}

struct FailureCase {
  const char* what;
  std::function<void(Analytical&)> set;
  const char* description;
};

TEST_F(Analytical, ArithmeticFailuresRaiseTheSystemsDescription) {
  const FailureCase cases[] = {
      {"zero radius, DC sphere", [](Analytical& a) { a.Select(2, 2, 1), a.st.ps.Radius = 0; },
       err::kDivisionByZero},
      {"zero D of B", [](Analytical& a) { a.st.ps.DCoef(2) = 0; }, err::kDivisionByZero},
      {"negative D", [](Analytical& a) { a.st.ps.DCoef(1) = -1e-5; }, err::kInvalidCall},
      {"mechanism 17 without D", [](Analytical& a) { a.Select(1, 1, 17), a.st.ps.CInit(4) = 0; },
       err::kInvalidCall},
      {"mechanism 17, Keq 0",
       [](Analytical& a) { a.Select(1, 1, 17), a.st.ps.CInit(4) = 1, a.st.ps.EquilConst(1) = 0; },
       err::kInvalidCall},
      {"formal potential far off", [](Analytical& a) { a.st.ps.EFormal(1) = 50; }, err::kOverflow},
      {"rotating disk at rest", [](Analytical& a) { a.Select(1, 8, 1), a.st.ps.Omega = 0; },
       err::kDivisionByZero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.set(*this);
    try {
      Run();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_STREQ(e.Description(), c.description);
    }
  }
}

// ---- The whole Simulate command with CheckDigital unticked -----------------

TEST(AnalyticalSimulateTest, SimulateFromTheDialogs) {
  RecordingPlatform platform;
  State st{platform};
  InitState(st);
  auto& f = st.forms;
  SetValue(f, f.At("FormTech", "CheckDigital"), 0);
  SetText(f, f.At("FormExpr", "Estep"), "0.001");
  ShowForm(st, "FormExpr");  // its activation pre-equilibrates A and B at EStart
  ReadParameters(st);
  ASSERT_EQ(st.ps.DigitalSim, 0.0);
  ASSERT_EQ(AsInt(st.ps.CaseCode), 11);
  Simulate(st);
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  int slot = AsInt(st.cs.CurrentCurve);
  double best = 0;
  for (int p = 1; p <= AsInt(st.ps.NData); ++p) best = std::max(best, st.cs.IData(p, slot));
  double c = st.ps.CInit(1) + st.ps.CInit(2);
  double randlesSevcik = 0.4463 * kFaraday * double(st.ps.Area) * c * 1e-3 *
                         std::sqrt(double(st.ps.DCoef(1)) * st.ps.FRT * st.ps.ScanRate);
  EXPECT_CLOSE(best, randlesSevcik, 1e-3);

  // A failure is reported with the driver's prefix.
  SetText(f, f.At("FormExpr", "radius"), "0");
  SelectOption(f, f.At("FormTech", "optTech(2)"));
  SelectOption(f, f.At("FormExpr", "optElectrode(2)"));
  ReadParameters(st);
  Simulate(st);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0],
            "Analytical simulation Error: Division by zero! Please try again by other initial values.");
}

}  // namespace
}  // namespace zorvan
