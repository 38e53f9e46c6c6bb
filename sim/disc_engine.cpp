// The microdisc in two dimensions.
//
// Coordinates. Oblate spheroidal coordinates (xi, eta) about the disc's axis,
//   r = r0 sqrt((1 + xi^2)(1 - eta^2)),  z = r0 xi eta,
// map the half space in front of the disc onto the strip xi >= 0,
// 0 <= eta <= 1: the disc is xi = 0, the insulating plane around it eta = 0
// and the axis eta = 1. The disc's edge, where the flux of a real disc is
// singular, is the corner xi = eta = 0, and in these coordinates the flux is
// regular there: the steady state C = C* (2 / pi) atan(xi) depends on xi
// alone. The volume element is r0^3 (xi^2 + eta^2) dxi deta dphi and the
// diffusion equation reads
//   dC/dt = D / (r0^2 (xi^2 + eta^2)) [d/dxi ((1 + xi^2) dC/dxi)
//                                      + d/deta ((1 - eta^2) dC/deta)].
//
// Grid. Finite volumes: cells in xi growing by e^beta from a first cell as
// wide as the planar grid's first box (over r0), out to where the distance
// from the disc's edge along the plane reaches seven diffusion lengths of the
// run, and cells of equal width in eta. Every face carries the exact
// conductance of the one-dimensional operator between its two nodes,
// 1 / (atan xi2 - atan xi1) across xi and 1 / (atanh eta2 - atanh eta1)
// across eta, so the steady state is exact on any xi grid. The surface nodes
// sit on the disc at the eta centres; surface node k takes the share
// (eta_k+1^2 - eta_k^2) of the disc's area, and its distance
// delta_k = r0 a_k atan(xi_1) / d eta_k makes the flux D (C_1 - C_0) / delta_k
// of its strip the same as the cell's exchange with it.
//
// Solve. Each implicit step is linear in the cell concentrations for a given
// set of surface concentrations C_0 (first-order chemistry), so the interior
// matrix of each step length is factorised once by a sparse LU and its
// response W to every surface node is kept: the cells are U = U_h + W C_0,
// U_h the step with the surface held at zero. The surface relations of all
// nodes, M_link C_1 = M_kin C_0 per node as on the other electrodes, then
// form a small dense system (M_kin - M_link W_1) C_0 = M_link U_h,1 solved at
// every potential. Time steps, sub-steps, BDF2 and the ohmic drop are those
// of the one-dimensional engine's finer settings.
#include "sim/disc_engine.h"

#include <Eigen/Dense>
#include <Eigen/SparseCore>
#include <Eigen/SparseLU>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "sim/digital_engine_run.h"
#include "sim/mechanisms.h"
#include "sim/ohmic_root.h"
#include "sim/potential_program.h"

namespace zorvan {

namespace {

constexpr double kReach = 7.0;  // diffusion lengths sqrt(Dmax T) the grid spans

using digital::Member;
using SparseMatrix = Eigen::SparseMatrix<double>;

// The interior matrix of one time-step length and what the solve keeps of
// it.
struct DiscSet {
  bool used = false;
  Eigen::SparseLU<SparseMatrix, Eigen::COLAMDOrdering<int>> lu;
  Eigen::MatrixXd w;     // cells' response to each surface node
  Eigen::MatrixXd link;  // M_link W_1: the surface rows' share of it
  Eigen::VectorXd bulk;  // the bulk's contribution to the right-hand side
};

struct Disc {
  digital::Run g;  // selections, time steps, normalisation and surface links
  double r0 = 0;
  int nx = 0, ny = 0, S = 0, n = 0, m = 0;
  std::vector<double> xf, xc;  // xi faces 0 .. nx, centres 0 .. nx (nx the bulk node)
  std::vector<double> yf, yc;  // eta faces 0 .. ny, centres 0 .. ny - 1
  std::vector<double> vol;     // cell volumes over r0^3 (without 2 pi)
  std::vector<double> share;   // surface node k's share of the disc's area
  std::vector<SpeciesVector> rho;
  std::vector<digital::Kinetics> kin;
  DiscSet full, part, fullBdf, partBdf;
  Eigen::VectorXd u, uh, rhs, history, combo, c0, surface;
  Eigen::MatrixXd h;
  Eigen::PartialPivLU<Eigen::MatrixXd> hlu;
  const DiscSet* hluSet = nullptr;  // the set and potential hlu was formed for
  double hluAt = 0;
  const DiscSet* historySet = nullptr;
  double stepPotential = 0;
  SpeciesVector average{};

  int Cell(int i, int k, int s) const { return (k * nx + i) * S + s; }
  int Node(int k, int s) const { return k * S + s; }
};

void BuildGrid(Disc& d, const ParameterSet& ps) {
  digital::Run& g = d.g;
  d.r0 = Member(ps.Radius);
  if (!(d.r0 > 0.0)) throw RuntimeError(err::kInvalidCall);
  d.S = g.species;
  const double beta = g.acc.beta, grow = std::expm1(beta);
  // The first cell: the planar grid's first box, at most a tenth of the
  // radius divided by the setting's refinement.
  const double first = std::fmin(Div(g.dx, d.r0), 0.2 / g.acc.boxRefine);
  // How long the solution evolves: a drop's life, or the whole program.
  const double life = (g.technique->newDropEachPoint ? 1.0 : g.nData) * g.subSteps * g.dt;
  const double reach = Div(kReach * Sqrt(g.dmax * life), d.r0);
  // Along the plane the distance from the edge is r0 (sqrt(1 + xi^2) - 1).
  const double end = std::sqrt((1.0 + reach) * (1.0 + reach) - 1.0);
  int nx = 1;
  while (first * std::expm1(beta * nx) / grow < end) {
    ++nx;
    if (nx > kMaxBoxes) throw RuntimeError(err::kSubscript);
  }
  d.nx = nx;
  d.xf.assign(static_cast<size_t>(nx) + 1, 0.0);
  d.xc.assign(static_cast<size_t>(nx) + 1, 0.0);
  for (int i = 0; i <= nx; ++i) {
    d.xf[i] = first * std::expm1(beta * i) / grow;
    d.xc[i] = first * std::expm1(beta * (i + 0.5)) / grow;
  }
  d.ny = DiscCellsOverSurface(g.acc);
  d.yf.assign(static_cast<size_t>(d.ny) + 1, 0.0);
  d.yc.assign(static_cast<size_t>(d.ny), 0.0);
  for (int k = 0; k <= d.ny; ++k) d.yf[k] = static_cast<double>(k) / d.ny;
  for (int k = 0; k < d.ny; ++k) d.yc[k] = 0.5 * (d.yf[k] + d.yf[k + 1]);
  d.vol.assign(static_cast<size_t>(nx) * d.ny, 0.0);
  for (int k = 0; k < d.ny; ++k)
    for (int i = 0; i < nx; ++i) {
      const double x1 = d.xf[i], x2 = d.xf[i + 1], y1 = d.yf[k], y2 = d.yf[k + 1];
      d.vol[static_cast<size_t>(k) * nx + i] =
          ((x2 * x2 * x2 - x1 * x1 * x1) * (y2 - y1) + (x2 - x1) * (y2 * y2 * y2 - y1 * y1 * y1)) / 3.0;
    }
  d.share.assign(static_cast<size_t>(d.ny), 0.0);
  d.rho.assign(static_cast<size_t>(d.ny), SpeciesVector{});
  d.kin.assign(static_cast<size_t>(d.ny), digital::Kinetics{});
  const double surfaceAtan = std::atan(d.xc[0]);
  for (int k = 0; k < d.ny; ++k) {
    const double dy = d.yf[k + 1] - d.yf[k];
    d.share[k] = d.yf[k + 1] * d.yf[k + 1] - d.yf[k] * d.yf[k];
    const double delta = d.r0 * 0.5 * d.share[k] * surfaceAtan / dy;
    for (int s = 0; s < d.S; ++s) d.rho[k][s] = Div(delta, g.dcoef[s]);
    d.kin[k].matrix = g.link;
  }
  d.n = nx * d.ny * d.S;
  d.m = d.ny * d.S;
  for (auto* v : {&d.u, &d.uh, &d.rhs, &d.history, &d.combo}) v->setZero(d.n);
  d.c0.setZero(d.m);
  d.surface.setZero(d.m);
  d.h.setZero(d.m, d.m);
  d.hlu = Eigen::PartialPivLU<Eigen::MatrixXd>(d.m);
  for (int k = 0; k < d.ny; ++k)
    for (int i = 0; i < nx; ++i)
      for (int s = 0; s < d.S; ++s) d.u[d.Cell(i, k, s)] = g.c0[s];
}

// The interior matrix of time steps `scale` times g.dt, factorised, with the
// cells' response to every surface node.
void BuildSet(Disc& d, const ParameterSet& ps, DiscSet& set, double scale) {
  const digital::Run& g = d.g;
  set.used = true;
  // The dimensionless first-order rate constants of the step.
  digital::CoefficientSet chem;
  for (int h = 1; h <= g.nHom; ++h) {
    chem.kf[h] = Finite(Member(ps.ForwardRate[h]) * g.dt * scale);
    chem.kb[h] = Finite(Member(ps.BackwardRate[h]) * g.dt * scale);
  }
  SmallMatrix react{};
  digital::AddFirstOrderTerms(g, chem, react);

  const int nx = d.nx, ny = d.ny, S = d.S;
  std::vector<Eigen::Triplet<double>> entries;
  entries.reserve(static_cast<size_t>(d.n) * (5 + S));
  Eigen::MatrixXd toSurface = Eigen::MatrixXd::Zero(d.n, d.m);
  set.bulk.setZero(d.n);
  const double r02 = d.r0 * d.r0;
  const double surfaceAtan = std::atan(d.xc[0]);
  for (int k = 0; k < ny; ++k) {
    const double dy = d.yf[k + 1] - d.yf[k];
    for (int i = 0; i < nx; ++i) {
      const double dx = d.xf[i + 1] - d.xf[i];
      const double v = d.vol[static_cast<size_t>(k) * nx + i];
      const double gDown = i > 0 ? dy / (std::atan(d.xc[i]) - std::atan(d.xc[i - 1])) : dy / surfaceAtan;
      const double gUp = dy / (std::atan(d.xc[i + 1]) - std::atan(d.xc[i]));
      const double gLow = k > 0 ? dx / (std::atanh(d.yc[k]) - std::atanh(d.yc[k - 1])) : 0.0;
      const double gHigh = k < ny - 1 ? dx / (std::atanh(d.yc[k + 1]) - std::atanh(d.yc[k])) : 0.0;
      for (int s = 0; s < S; ++s) {
        const int row = d.Cell(i, k, s);
        const double lambda = Div(g.dcoef[s] * g.dt * scale, r02 * v);
        double diagonal = 1.0 + react[s][s];
        auto couple = [&](int column, double conductance) {
          const double c = Finite(lambda * conductance);
          diagonal += c;
          entries.emplace_back(row, column, -c);
        };
        if (i > 0) {
          couple(d.Cell(i - 1, k, s), gDown);
        } else {
          const double c = Finite(lambda * gDown);
          diagonal += c;
          toSurface(row, d.Node(k, s)) = c;
        }
        if (i < nx - 1) {
          couple(d.Cell(i + 1, k, s), gUp);
        } else {
          const double c = Finite(lambda * gUp);
          diagonal += c;
          set.bulk[row] = c * g.c0[s];
        }
        if (k > 0) couple(d.Cell(i, k - 1, s), gLow);
        if (k < ny - 1) couple(d.Cell(i, k + 1, s), gHigh);
        for (int t = 0; t < S; ++t)
          if (t != s && react[s][t] != 0.0) entries.emplace_back(row, d.Cell(i, k, t), react[s][t]);
        entries.emplace_back(row, row, Finite(diagonal));
      }
    }
  }
  SparseMatrix a(d.n, d.n);
  a.setFromTriplets(entries.begin(), entries.end());
  set.lu.analyzePattern(a);
  set.lu.factorize(a);
  if (set.lu.info() != Eigen::Success) throw SingularMatrixError();
  set.w = set.lu.solve(toSurface);
  set.link.setZero(d.m, d.m);
  for (int k = 0; k < ny; ++k)
    for (int s = 0; s < S; ++s)
      for (int t = 0; t < S; ++t)
        if (g.link[s][t] != 0.0) set.link.row(d.Node(k, s)) += g.link[s][t] * set.w.row(d.Cell(0, k, t));
  if (!set.w.allFinite()) throw RuntimeError(err::kOverflow);
}

// The surface relations of every node at potential e.
void SetAllKinetics(Disc& d, double e) {
  for (int k = 0; k < d.ny; ++k) {
    d.g.rho = d.rho[k];
    digital::SetKinetics(d.g, e, d.kin[k]);
  }
}

// Factorises the surface system of set at the kinetics in d.kin.
void FormSurface(Disc& d, const DiscSet& set) {
  d.h = -set.link;
  for (int k = 0; k < d.ny; ++k)
    for (int s = 0; s < d.S; ++s)
      for (int t = 0; t < d.S; ++t) d.h(d.Node(k, s), d.Node(k, t)) += d.kin[k].matrix[s][t];
  d.hlu.compute(d.h);
  // A singular surface system has a vanishing pivot.
  const auto& lu = d.hlu.matrixLU();
  for (int i = 0; i < d.m; ++i)
    if (!(std::fabs(lu(i, i)) > 0.0) || !std::isfinite(lu(i, i))) throw SingularMatrixError();
}

// The surface concentrations for the right-hand side in d.surface, and the
// currents of the electrode steps at them (from the area-weighted means).
double SurfaceCurrents(Disc& d, SpeciesVector& current) {
  d.c0.noalias() = d.hlu.solve(d.surface);
  d.average = SpeciesVector{};
  for (int k = 0; k < d.ny; ++k)
    for (int s = 0; s < d.S; ++s) d.average[s] += d.share[k] * d.c0[d.Node(k, s)];
  return digital::Currents(d.g, d.kin[0], d.average, current);
}

// One implicit step from `start` with the interior matrix of set at applied
// potential e.
void Step(Disc& d, const DiscSet& set, const Eigen::VectorXd& start, double e, SpeciesVector& current) {
  digital::Run& g = d.g;
  d.rhs = start + set.bulk;
  d.uh.noalias() = set.lu.solve(d.rhs);
  d.surface.setZero();
  for (int k = 0; k < d.ny; ++k)
    for (int s = 0; s < d.S; ++s)
      for (int t = 0; t < d.S; ++t)
        if (g.link[s][t] != 0.0) d.surface[d.Node(k, s)] += g.link[s][t] * d.uh[d.Cell(0, k, t)];
  if (g.ru > 0.0) {
    double lowest = 0.0, highest = 0.0;
    digital::RateLimits(g, lowest, highest);
    d.hluSet = nullptr;
    digital::OhmicRoot(e, g.ru, lowest, highest, [&](double x) {
      SetAllKinetics(d, x);
      FormSurface(d, set);
      return SurfaceCurrents(d, current);
    });
  } else {
    if (d.hluSet != &set || d.hluAt != e) {
      SetAllKinetics(d, e);
      FormSurface(d, set);
      d.hluSet = &set;
      d.hluAt = e;
    }
    SurfaceCurrents(d, current);
  }
  d.u = d.uh;
  d.u.noalias() += set.w * d.c0;
  ++g.solves;
}

// One sub-step at applied potential e, as the one-dimensional engine takes
// it.
void SubStep(Disc& d, double e, bool pulse, SpeciesVector& current) {
  digital::Run& g = d.g;
  DiscSet& set = pulse ? d.part : d.full;
  DiscSet& bdf = pulse ? d.partBdf : d.fullBdf;
  const int parts = pulse ? g.pulseParts : g.stepParts;
  if (!g.ramp && e != d.stepPotential) d.historySet = nullptr;
  d.stepPotential = e;
  for (int i = 0; i < parts; ++i) {
    if (d.historySet == &set) {
      d.combo = (4.0 * d.u - d.history) / 3.0;
      d.history = d.u;
      Step(d, bdf, d.combo, e, current);
    } else {
      d.history = d.u;
      d.historySet = &set;
      Step(d, set, d.history, e, current);
    }
  }
  for (int s = 0; s <= g.last; ++s) Finite(d.average[s]);
}

ProfileSnapshot Snapshot(const Disc& d, int p, double e) {
  const digital::Run& g = d.g;
  ProfileSnapshot snap;
  snap.point = p;
  snap.potential = e;
  snap.species = d.S;
  auto scaled = [&](auto value) {
    SpeciesVector c{};
    for (int s = 0; s < d.S; ++s) c[s] = value(s) * g.cmax;
    return c;
  };
  // Along the axis: the surface node and the cells nearest the axis, then
  // the bulk.
  const int top = d.ny - 1;
  ProfileLine axis;
  axis.name = "along the axis";
  axis.distance.push_back(0.0);
  axis.conc.push_back(scaled([&](int s) { return d.c0[d.Node(top, s)]; }));
  for (int i = 0; i < d.nx; ++i) {
    axis.distance.push_back(d.r0 * d.xc[i] * d.yc[top]);
    axis.conc.push_back(scaled([&](int s) { return d.u[d.Cell(i, top, s)]; }));
  }
  axis.distance.push_back(d.r0 * d.xc[d.nx] * d.yc[top]);
  axis.conc.push_back(scaled([&](int s) { return g.c0[s]; }));
  ProfileLine over;
  over.name = "over the surface";
  for (int k = top; k >= 0; --k) {
    over.distance.push_back(d.r0 * std::sqrt(1.0 - d.yc[k] * d.yc[k]));
    over.conc.push_back(scaled([&](int s) { return d.c0[d.Node(k, s)]; }));
  }
  snap.lines = {std::move(axis), std::move(over)};
  // Cell volumes 2 pi r0^3 v per disc area pi r0^2.
  snap.volume.reserve(d.vol.size());
  snap.field.reserve(d.vol.size());
  for (int k = 0; k < d.ny; ++k)
    for (int i = 0; i < d.nx; ++i) {
      snap.volume.push_back(2.0 * d.r0 * d.vol[static_cast<size_t>(k) * d.nx + i]);
      snap.field.push_back(scaled([&](int s) { return d.u[d.Cell(i, k, s)]; }));
    }
  return snap;
}

void Run(Disc& d, const Table<double, 0, kMaxPoints>& eData, WorkTables& work, const RunControl& control,
         ProfileCapture* capture) {
  digital::Run& g = d.g;
  const int K = g.subSteps;
  if (capture != nullptr) capture->Begin(g.nData, d.nx * d.ny + d.nx + d.ny, 2);
  const int stride = g.ramp ? g.pointStride : 1;
  for (int p = 1; p <= g.nData; ++p) {
    if (p % stride != 0) continue;  // a coarser sweep's group of points
    const double e0 = eData(p);
    if (g.technique->newDropEachPoint) {  // a new drop
      for (int k = 0; k < d.ny; ++k)
        for (int i = 0; i < d.nx; ++i)
          for (int s = 0; s < d.S; ++s) d.u[d.Cell(i, k, s)] = g.c0[s];
      d.historySet = nullptr;
    }
    const double pulseHeight = IsReverseSweep(p, g.sweepPoints, g.twoCycles) ? -g.ePulse : g.ePulse;
    SpeciesVector current{}, before{};
    for (int k = 1; k <= K; ++k) {
      auto [e, pulse] = PulseSubStep(g.technique->sampling, k, K, e0, g.eStart, g.ePulse, pulseHeight);
      if (g.ramp && IsSweepSampling(g.technique->sampling)) e = RampSubStepPotential(eData, p, k, K, stride);
      SubStep(d, e, pulse, current);
      if (k == K - 1) before = current;
    }
    if (!d.u.allFinite()) throw RuntimeError(err::kOverflow);
    const bool difference = g.technique->difference;
    for (int r = 1; r <= g.nHet; ++r)
      work.CurveWork(p, r) = difference ? Finite(current[r] - before[r]) : current[r];
    for (int s = 0; s <= g.last; ++s) work.SurfConc(p, s + 1) = Finite(d.average[s] * g.cmax);
    if (capture != nullptr && capture->Wants(p)) capture->kept.push_back(Snapshot(d, p, e0));
    if (capture != nullptr && capture->Finished(p)) return;
    control.Progress(static_cast<double>(p) / g.nData);
    control.CheckCancel();
  }
}

}  // namespace

bool UsesDiscModel(const ParameterSet& ps) {
  const int m = AsInt(ps.Mechanism);
  return AsInt(ps.Electrode) == 4 && AsInt(ps.Accuracy) >= 1 && IsMechanism(m) && !Mechanism(m).SecondOrder();
}

const char* DiscModelCaption(const ParameterSet& ps) {
  if (UsesDiscModel(ps)) return "two-dimensional disc";
  return "sphere of the disc's radius with the disc's area";
}

int DiscCellsOverSurface(const AccuracyGrid& grid) {
  return std::clamp(static_cast<int>(std::lround(8.0 * grid.boxRefine)), 8, 256);
}

void DiscSimulate(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                  WorkTables& work, const AccuracyGrid* grid, DigitalRunInfo* info, const RunControl& control,
                  ProfileCapture* capture) {
  Disc d;
  auto describe = [&] {
    if (info == nullptr) return;
    info->boxes = d.nx * d.ny;
    info->subSteps = d.g.subSteps;
    info->solves = d.g.solves;
    info->retaken = 0;
    info->dx = d.r0 * (d.xf.size() > 1 ? d.xf[1] : 0.0);
    info->dt = d.g.dt;
    info->cmax = d.g.cmax;
    info->dm = d.g.dm;
    info->volume.clear();
    info->conc.clear();
  };
  try {
    digital::ReadSelections(d.g, ps, ru, grid);
    digital::Prepare(d.g, ps);
    BuildGrid(d, ps);
    const digital::Run& g = d.g;
    BuildSet(d, ps, d.full, 1.0 / g.stepParts);
    if (g.technique->Pulsed()) BuildSet(d, ps, d.part, 1.0 / g.pulseParts);
    BuildSet(d, ps, d.fullBdf, 2.0 / 3.0 / g.stepParts);
    if (g.technique->Pulsed()) BuildSet(d, ps, d.partBdf, 2.0 / 3.0 / g.pulseParts);
    Run(d, eData, work, control, capture);
  } catch (const RuntimeError&) {
    describe();
    throw;
  }
  describe();
}

}  // namespace zorvan
