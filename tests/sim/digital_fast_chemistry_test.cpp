// Second-order chemistry far faster than the potential program, in the finer
// settings, against a converged reference written here: the planar
// diffusion problem of the mechanism by the method of lines on a finely
// expanding grid, every time step by the second-order backward difference
// formula solved by full Newton steps (the engine's model: concentrations
// relative to Cmax, the rate constants per Cmax, a linear ramp of the
// potential over every point after the first). The reference is converged
// where two grids, the second twice as fine in space and time, agree.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "digital_fixture.h"
#include "sim/accuracy_target.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::DigitalRun;
using digital_test::SetProgram;

using Vec4 = Eigen::Vector4d;
using Mat4 = Eigen::Matrix4d;

// The homogeneous production rates of every species at u (relative to
// Cmax) and their derivatives: 2B = C (8), B + C = A + D (16), C = A + pD
// (17).
void Chemistry(int mech, double kf, double kb, double p, const Vec4& u, Vec4& rate, Mat4& slope) {
  rate.setZero();
  slope.setZero();
  Vec4 use = Vec4::Zero(), dr = Vec4::Zero();  // what the rate r gives each species, dr/du
  double r = 0;
  switch (mech) {
    case 8:
      r = kf * u[1] * u[1] - kb * u[2];
      dr << 0, 2 * kf * u[1], -kb, 0;
      use << 0, -2, 1, 0;
      break;
    case 16:
      r = kf * u[1] * u[2] - kb * u[0] * u[3];
      dr << -kb * u[3], kf * u[2], kf * u[1], -kb * u[0];
      use << 1, -1, -1, 1;
      break;
    default: {
      const double dp = std::pow(std::fmax(u[3], 0.0), p);
      r = kf * u[2] - kb * u[0] * dp;
      const double dp1 = u[3] > 0 ? p * std::pow(u[3], p - 1) : 0.0;
      dr << -kb * dp, 0, kf, -kb * u[0] * dp1;
      use << 1, 0, -1, p;
      break;
    }
  }
  rate = use * r;
  slope = use * dr.transpose();
}

struct Reference {
  std::vector<double> current;  // at the end of every point
  double largest = 0;
};

// The reference of the run's program: first box h0 cm, boxes growing by
// `growth`, `perPoint` time steps per point.
Reference ReferenceRun(const DigitalRun& run, int mech, double p, double h0, double growth, int perPoint) {
  const ParameterSet& ps = run.ps;
  const int species = AsInt(ps.MechSpecies);
  double cmax = 0;
  for (int s = 1; s <= species; ++s) cmax = std::fmax(cmax, double(ps.CInit[s]));
  Vec4 bulk = Vec4::Zero(), d = Vec4::Constant(1e-5);
  for (int s = 0; s < species; ++s) {
    bulk[s] = double(ps.CInit[s + 1]) / cmax;
    d[s] = double(ps.DCoef[s + 1]);
  }
  const int n = run.NData();
  const double tau = double(ps.TDrop), total = n * tau;
  // Nodes x_0 = 0 .. x_m, the last at seven diffusion lengths and held at
  // the bulk; node i's volume per unit area.
  std::vector<double> x{0.0};
  for (double h = h0; x.back() < 7 * std::sqrt(d.maxCoeff() * total); h *= growth) x.push_back(x.back() + h);
  const int m = static_cast<int>(x.size()) - 1;
  std::vector<double> width(m), volume(m + 1, 0.0);
  for (int i = 0; i < m; ++i) width[i] = x[i + 1] - x[i];
  for (int i = 0; i < m; ++i) {
    volume[i] += 0.5 * width[i];
    volume[i + 1] += 0.5 * width[i];
  }
  const double kf = double(ps.ForwardRate[1]), kb = double(ps.BackwardRate[1]);
  const double ks = double(ps.StdRate[1]), alpha = double(ps.Alpha[1]), e0 = double(ps.EFormal[1]);
  const double frt = double(ps.FRT), dt = tau / perPoint;

  std::vector<Vec4> u(m + 1, bulk), before = u, older = u, hist(m + 1), f(m + 1), rhs(m + 1);
  std::vector<Mat4> diag(m + 1), inv(m + 1);
  Reference ref;
  int step = 0;
  for (int pt = 1; pt <= n; ++pt) {
    const double from = pt > 1 ? run.eData(pt - 1) : run.eData(1), to = run.eData(pt);
    double flux = 0;
    for (int k = 1; k <= perPoint; ++k, ++step) {
      const double e = from + (to - from) * k / perPoint;
      const double red = ks * std::exp(-alpha * frt * (e - e0)),
                   ox = ks * std::exp((1 - alpha) * frt * (e - e0));
      // Backward Euler for the first step, then BDF2: a0 u - hist = dt du/dt.
      const bool bdf2 = step > 0;
      const double a0 = bdf2 ? 1.5 : 1.0;
      for (int i = 0; i <= m; ++i) hist[i] = bdf2 ? (2.0 * u[i] - 0.5 * older[i]).eval() : u[i];
      before = u;
      for (int iter = 0;; ++iter) {
        if (iter == 30) {
          ADD_FAILURE() << "the reference's Newton steps do not settle";
          return ref;
        }
        // Residuals F_i and the block tridiagonal Jacobian (off-diagonal
        // blocks -D / width, diagonal), eliminated from the bulk.
        for (int i = 0; i < m; ++i) {
          Vec4 rate;
          Mat4 slope;
          Chemistry(mech, kf, kb, p, u[i], rate, slope);
          f[i] = volume[i] / dt * (a0 * u[i] - hist[i]) - volume[i] * rate;
          diag[i] = volume[i] * a0 / dt * Mat4::Identity() - volume[i] * slope;
          for (int s = 0; s < 4; ++s) {
            f[i][s] -= d[s] * (u[i + 1][s] - u[i][s]) / width[i];
            diag[i](s, s) += d[s] / width[i];
            if (i > 0) {
              f[i][s] += d[s] * (u[i][s] - u[i - 1][s]) / width[i - 1];
              diag[i](s, s) += d[s] / width[i - 1];
            }
          }
        }
        // A + e = B at the surface: A consumed at red A0 - ox B0 per area.
        const double j = red * u[0][0] - ox * u[0][1];
        f[0][0] += j;
        f[0][1] -= j;
        diag[0](0, 0) += red;
        diag[0](0, 1) -= ox;
        diag[0](1, 0) -= red;
        diag[0](1, 1) += ox;
        // Block elimination towards the surface: node i couples to i + 1
        // through -D / width_i in both directions (u_m fixed).
        Vec4 carried = Vec4::Zero();
        for (int i = m - 1; i >= 0; --i) {
          Mat4 block = diag[i];
          Vec4 right = -f[i];
          if (i < m - 1) {
            const Vec4 c = d / width[i];
            block -= c.asDiagonal() * inv[i + 1] * c.asDiagonal();
            right += c.asDiagonal() * carried;
          }
          inv[i] = block.inverse();
          rhs[i] = right;
          carried = inv[i] * right;
        }
        double change = 0;
        Vec4 du = inv[0] * rhs[0];
        u[0] += du;
        change = du.cwiseAbs().maxCoeff();
        for (int i = 1; i < m; ++i) {
          const Vec4 c = d / width[i - 1];
          du = inv[i] * (rhs[i] + c.asDiagonal() * du);
          u[i] += du;
          change = std::fmax(change, du.cwiseAbs().maxCoeff());
        }
        if (change < 1e-13) break;
      }
      older = before;
      flux = red * u[0][0] - ox * u[0][1];
    }
    ref.current.push_back(0.001 * kFaraday * double(ps.Area) * cmax * flux);
    ref.largest = std::fmax(ref.largest, std::fabs(ref.current.back()));
  }
  return ref;
}

// The largest deviation of the run's current from the reference, over the
// reference's largest current.
double Deviation(const std::vector<double>& current, const Reference& ref) {
  double worst = 0;
  for (size_t p = 0; p < ref.current.size(); ++p)
    worst = std::fmax(worst, std::fabs(current[p] - ref.current[p]));
  return worst / ref.largest;
}
double Deviation(const DigitalRun& run, const Reference& ref) {
  std::vector<double> current;
  for (int p = 1; p <= run.NData(); ++p) current.push_back(run.I(p));
  return Deviation(current, ref);
}

// 2B = C at kf 10, 1e3 and 1e5 /s, the catalytic B + C = A + D and
// C = A + D with D in excess or scarce (the fast ones about a thousand times faster
// than a point's 0.5 s), in a cycle of 5 mV points: the finer settings'
// steps, linearised about an extrapolated state, follow the chemistry.
// (With 2B = C at kf 1e3 the fine and very fine cycles used to turn the
// reverse peak into a bump of the wrong sign, 2.3 and 3.0 times the
// largest current off, estimated at 0.48 and 0.68.) The reference of 2 um
// and 1 um first boxes (growth 1.04 and 1.02, 20 and 40 steps per point)
// agrees within 1.1e-4 of the largest current, so the finer one is within
// about 3e-5. Each finer setting is within twice the error model's figure
// for the program (measured 0.4 to 1.5 times it), very fine at least 2.5
// times closer than fine (measured 3.5 to 4.3), and the estimate within a
// factor of 4 of the error (measured 0.8 to 1.2 times it, but 0.3 for the
// catalytic wave in the fine setting, whose error leads at its peak). The
// kept reduction follows the same steps as the direct one.
struct FastCase {
  const char* name;
  int mech;
  std::array<double, 4> cinit;  // M
  double kf, kb;
};

TEST(DigitalFastChemistry, FinerSettingsConvergeToTheReference) {
  const FastCase cases[] = {
      {"2B = C, kf 10, kb 0.01", 8, {1e-3, 0, 0, 0}, 10, 1e-2},
      {"2B = C, kf 1e3, kb 1e2", 8, {1e-3, 0, 0, 0}, 1e3, 1e2},
      {"2B = C, kf 1e5, kb 1e2", 8, {1e-3, 0, 0, 0}, 1e5, 1e2},
      {"B + C = A + D, kf 1e3, kb 10", 16, {1e-3, 0, 2e-3, 0}, 1e3, 10},
      {"C = A + D at equilibrium, kf 1e3, kb 1e3", 17, {0.5e-3, 0, 0.5e-3, 1e-3}, 1e3, 1e3},
      {"C = A + D at equilibrium, D scarce, kf 1e3, kb 1e4", 17, {1e-3, 0, 1e-3, 1e-4}, 1e3, 1e4},
  };
  for (const FastCase& c : cases) {
    SCOPED_TRACE(c.name);
    DigitalRun run;
    run.ps = DefaultParameters(c.mech, 1);
    for (int k = 1; k <= 4; ++k) run.ps.CInit[k] = c.cinit[static_cast<size_t>(k - 1)];
    run.ps.ForwardRate[1] = c.kf;
    run.ps.BackwardRate[1] = c.kb;
    SetProgram(run.ps, run.eData, 1.0);
    const Reference coarse = ReferenceRun(run, c.mech, 1.0, 2e-6, 1.04, 20);
    const Reference ref = ReferenceRun(run, c.mech, 1.0, 1e-6, 1.02, 40);
    ASSERT_LT(Deviation(coarse.current, ref), 1.5e-4);
    double fine = 0;
    for (int accuracy = 1; accuracy <= 2; ++accuracy) {
      SCOPED_TRACE("accuracy " + std::to_string(accuracy));
      DigitalRun eng;
      eng.ps = run.ps;
      eng.ps.Accuracy = accuracy;
      eng.eData = run.eData;
      try {
        DigitalSimulateAtAccuracy(eng.ps, 0, eng.eData, *eng.work, true, &eng.info);
      } catch (const RuntimeError& e) {
        ADD_FAILURE() << e.Description();
        continue;
      }
      const double error = Deviation(eng, ref), estimate = double(eng.ps.EstimatedError);
      EXPECT_LT(error, 2 * ModelError(eng.ps, accuracy, accuracy));
      EXPECT_GT(estimate, error / 4);
      EXPECT_LT(estimate, error * 4);
      if (accuracy == 1) {
        fine = error;
        // The kept reduction's iteration instead of the direct one.
        DigitalRun kept;
        kept.ps = run.ps;
        kept.eData = run.eData;
        AccuracyGrid grid = AccuracyFor(1);
        grid.sparseReduction = false;
        DigitalSimulateOnGrid(kept.ps, 0, kept.eData, *kept.work, grid, &kept.info);
        double apart = 0;
        for (int p = 1; p <= eng.NData(); ++p) apart = std::fmax(apart, std::fabs(kept.I(p) - eng.I(p)));
        EXPECT_LT(apart, 1e-7 * ref.largest);
      } else {
        EXPECT_LT(error, fine / 2.5);
      }
    }
  }
}

}  // namespace
}  // namespace zorvan
