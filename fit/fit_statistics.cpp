// Standard errors and correlations from the Jacobian at the fitted values.
// JᵀJ is scaled to a unit diagonal and decomposed into its eigenvectors, so
// that a direction without curvature names the parameters it mixes instead
// of producing a huge or infinite number; the covariance is the inverse
// over the other directions.
#include "fit/fit_statistics.h"

#include <algorithm>
#include <cmath>

namespace zorvan {

namespace {

constexpr double kCurvatureFloor = 1e-20;  // the iteration freezes a parameter below this
// An eigenvalue of the unit-diagonal JᵀJ below this fraction of the largest
// is a direction the data do not determine: central differences with a 1 %
// step resolve relative curvatures far above it.
constexpr double kSingularFraction = 1e-12;
// A parameter takes part in such a direction when its share is at least this.
constexpr double kGroupShare = 0.05;

constexpr int kMax = 20;
using Square = Table2<double, 0, kMax, 0, kMax>;

// Cyclic Jacobi rotations on the symmetric a(1..n, 1..n): the eigenvalues
// end on its diagonal, the eigenvectors in the columns of v.
void JacobiEigen(Square& a, Square& v, int n) {
  v.Fill(0.0);
  for (int i = 1; i <= n; ++i) v.at(i, i) = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 1; i <= n; ++i) {
      diag += a.at(i, i) * a.at(i, i);
      for (int j = i + 1; j <= n; ++j) off += a.at(i, j) * a.at(i, j);
    }
    if (off <= 1e-34 * diag || off == 0.0) return;
    for (int p = 1; p <= n; ++p) {
      for (int q = p + 1; q <= n; ++q) {
        const double apq = a.at(p, q);
        if (apq == 0.0) continue;
        const double theta = (a.at(q, q) - a.at(p, p)) / (2.0 * apq);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 1; k <= n; ++k) {
          const double akp = a.at(k, p), akq = a.at(k, q);
          a.at(k, p) = c * akp - s * akq;
          a.at(k, q) = s * akp + c * akq;
        }
        for (int k = 1; k <= n; ++k) {
          const double apk = a.at(p, k), aqk = a.at(q, k);
          a.at(p, k) = c * apk - s * aqk;
          a.at(q, k) = s * apk + c * aqk;
        }
        for (int k = 1; k <= n; ++k) {
          const double vkp = v.at(k, p), vkq = v.at(k, q);
          v.at(k, p) = c * vkp - s * vkq;
          v.at(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
}

// Merges groups that share a parameter, and sorts each.
void MergeGroups(std::vector<std::vector<int>>& groups) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t a = 0; a < groups.size() && !merged; ++a)
      for (size_t b = a + 1; b < groups.size() && !merged; ++b)
        for (int x : groups[b])
          if (std::find(groups[a].begin(), groups[a].end(), x) != groups[a].end()) {
            groups[a].insert(groups[a].end(), groups[b].begin(), groups[b].end());
            groups.erase(groups.begin() + static_cast<long>(b));
            merged = true;
            break;
          }
  }
  for (auto& g : groups) {
    std::sort(g.begin(), g.end());
    g.erase(std::unique(g.begin(), g.end()), g.end());
  }
}

}  // namespace

FitStatistics FitUncertainties(const FitRun& run, int m, double S, const Table<int, 0, 20>& held) {
  FitStatistics st;
  const int n = run.n;
  st.points = m;

  // The free parameters, and among them those the curve responds to.
  int idx[kMax + 1] = {};  // position in the reduced system -> parameter number
  int r = 0;
  Table<double, 0, kMax> scale{};
  for (int i = 1; i <= n; ++i) {
    if (held(i) != 0) {
      st.status(i) = ParameterStatus::HeldAtBound;
      continue;
    }
    ++st.parameters;
    double d = 0.0;
    for (int k = 1; k <= m; ++k) d += run.J.at(k, i) * run.J.at(k, i);
    if (!(d > kCurvatureFloor) || !std::isfinite(d)) {
      st.status(i) = ParameterStatus::NoEffect;
      continue;
    }
    st.status(i) = ParameterStatus::Estimated;
    idx[++r] = i;
    scale(r) = std::sqrt(d);
  }
  const int dof = m - st.parameters;
  if (dof > 0) st.s2 = S / dof;

  // JᵀJ of the responding parameters, scaled to a unit diagonal.
  Square a{}, v{};
  for (int p = 1; p <= r; ++p)
    for (int q = p; q <= r; ++q) {
      double sum = 0.0;
      for (int k = 1; k <= m; ++k) sum += run.J.at(k, idx[p]) * run.J.at(k, idx[q]);
      a.at(p, q) = a.at(q, p) = sum / (scale(p) * scale(q));
    }
  JacobiEigen(a, v, r);
  double largest = 0.0;
  for (int k = 1; k <= r; ++k) largest = std::max(largest, a.at(k, k));

  // Directions without curvature name their parameters; the covariance is
  // the inverse over the other directions.
  Square cov{};
  for (int k = 1; k <= r; ++k) {
    const double lambda = a.at(k, k);
    if (!(lambda > kSingularFraction * largest)) {
      std::vector<int> group;
      for (int p = 1; p <= r; ++p)
        if (v.at(p, k) * v.at(p, k) >= kGroupShare) group.push_back(idx[p]);
      if (!group.empty()) st.groups.push_back(group);
      continue;
    }
    for (int p = 1; p <= r; ++p)
      for (int q = 1; q <= r; ++q) cov.at(p, q) += v.at(p, k) * v.at(q, k) / lambda;
  }
  MergeGroups(st.groups);
  for (const auto& g : st.groups)
    for (int i : g) st.status(i) = ParameterStatus::Indistinct;

  for (int p = 1; p <= r; ++p) {
    const int i = idx[p];
    if (st.status(i) != ParameterStatus::Estimated) continue;
    if (dof <= 0) {
      st.status(i) = ParameterStatus::NoFreedom;
      continue;
    }
    st.stdError(i) = std::sqrt(st.s2 * cov.at(p, p)) / scale(p);
  }
  for (int p = 1; p <= r; ++p)
    for (int q = 1; q <= r; ++q) {
      const int i = idx[p], j = idx[q];
      if (st.status(i) != ParameterStatus::Estimated || st.status(j) != ParameterStatus::Estimated) continue;
      st.correlation(i, j) = cov.at(p, q) / std::sqrt(cov.at(p, p) * cov.at(q, q));
      st.covariance(i, j) = st.s2 * cov.at(p, q) / (scale(p) * scale(q));
    }
  return st;
}

}  // namespace zorvan
