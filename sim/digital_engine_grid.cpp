// The grid of a run: the normalisation, the time step and sub-steps of every
// technique, the exponentially expanding boxes and their geometry
// coefficients for every electrode, the box blocks of each time-step length,
// and the surface relation matrices.
#include <cmath>
#include <cstddef>
#include <vector>

#include "sim/digital_engine_run.h"
#include "sim/mechanisms.h"
#include "sim/plausibility.h"

namespace zorvan::digital {

namespace {

// The part of the classic grid's reach that a finer grid spans.
// The diffusion lengths sqrt(Dmax T) that a finer grid spans, T the time the
// solution has to evolve: a drop's life, or the whole program where the
// solution is not renewed.
constexpr double kFineReach = 7.0;

// ln((r + step) / r), accurate when the step is small against r.
double LogRatio(double step, double r) {
  const double ratio = Div(step, r);
  if (!(ratio > -1.0)) throw RuntimeError(err::kInvalidCall);
  return std::log1p(ratio);
}

}  // namespace

void ReadSelections(Run& g, const ParameterSet& ps, double ru, const AccuracyGrid* grid) {
  g.ru = ru;
  g.mech = AsInt(ps.Mechanism);
  g.tech = AsInt(ps.Technique);
  g.electrode = AsInt(ps.Electrode);
  g.species = AsInt(ps.MechSpecies);
  g.nHet = AsInt(ps.NHet);
  g.nHom = AsInt(ps.NHom);
  g.nData = AsInt(ps.NData);
  g.sweepPoints = AsInt(ps.SweepPoints);
  g.twoCycles = ps.NCycles == 2.0;
  if (!IsMechanism(g.mech) || !IsTechnique(g.tech) || !IsElectrode(g.electrode))
    throw RuntimeError(err::kInvalidCall);
  g.technique = &TechniqueEntry(g.tech);
  g.geometry = &ElectrodeEntry(g.electrode);
  if (g.species < 2 || g.species > kMaxSpecies || g.nHet < 1 || g.nHet > 3 || g.nHom < 0 || g.nHom > 2)
    throw RuntimeError(err::kSubscript);
  const MechanismInfo& info = Mechanism(g.mech);
  if (g.species != info.species || g.nHet != info.nHet || g.nHom != info.nHom)
    throw RuntimeError(err::kSubscript);
  g.mechanism = &info;
  g.secondOrder = info.SecondOrder();
  g.cross = info.nHom >= 1 && info.Reaction(1).kind == Homogeneous::Cross;
  g.dimerisation = info.nHom >= 1 && info.Reaction(1).kind == Homogeneous::Dimerisation;
  g.last = g.species - 1;
  if (info.nHom >= 1) {
    g.kfTyped = Member(ps.ForwardRate[1]);
    g.kbTyped = Member(ps.BackwardRate[1]);
  }
  for (int r = 1; r <= g.nHet; ++r) {
    const ElectrodeStep& step = info.Step(r);
    g.pair[r] = {step.ox, step.red};
    if (info.nHom >= 1 && info.Reaction(1).kind == Homogeneous::Dimerisation) {
      const int x = info.Reaction(1).from, y = info.Reaction(1).to;
      if ((step.ox == x && step.red == y) || (step.ox == y && step.red == x)) g.autocatalytic = true;
    }
    g.kineticRow[r] = step.kineticRow;
    if (g.pair[r][0] > g.last || g.pair[r][1] > g.last) throw RuntimeError(err::kSubscript);
    g.ks[r] = Member(ps.StdRate[r]);
    g.alpha[r] = Member(ps.Alpha[r]);
    g.nElec[r] = Member(ps.NElec[r]);
    g.eFormal[r] = Member(ps.EFormal[r]);
  }
  for (int i = 0; i < info.nLinks; ++i)
    if (info.links[i].row > g.last || info.links[i].column > g.last) throw RuntimeError(err::kSubscript);
  g.frt = Member(ps.FRT);
  g.eStart = Member(ps.EStart);
  g.ePulse = Member(ps.EPulse);
  g.pCoef = Member(ps.PCoef[1]);
  if (grid != nullptr) {
    if (!(grid->beta > 0.0 && grid->boxRefine > 0.0 && grid->stepParts >= 1 && grid->pulseParts >= 1 &&
          grid->pointStride >= 1 && grid->stepParts <= kMaxSubSteps && grid->order >= 2 && grid->order <= 3))
      throw RuntimeError(err::kInvalidCall);
    g.accuracy = 3;
    g.acc = *grid;
    return;
  }
  g.accuracy = AsInt(ps.Accuracy);
  if (g.accuracy < 0 || g.accuracy > 2) throw RuntimeError(err::kInvalidCall);
  g.acc = AccuracyFor(g.accuracy);
}

void Prepare(Run& g, const ParameterSet& ps) {
  const int S = g.species;

  // Normalisation: the first largest concentration and diffusion coefficient.
  int cmaxSpecies = 1;
  g.dmax = Member(ps.DCoef[1]);
  for (int k = 2; k <= S; ++k) {
    if (Member(ps.DCoef[k]) > g.dmax) g.dmax = Member(ps.DCoef[k]);
    if (Member(ps.CInit[k]) > Member(ps.CInit[cmaxSpecies])) cmaxSpecies = k;
  }
  g.cmax = Member(ps.CInit[cmaxSpecies]);
  for (int s = 0; s < S; ++s) {
    g.c0[s] = Div(Member(ps.CInit[s + 1]), g.cmax);
    g.dcoef[s] = Member(ps.DCoef[s + 1]);
  }

  // Model diffusion coefficient. Chemistry switched off (kf + kb = 0) is
  // simulated like a mechanism without homogeneous steps.
  const double tempK = Member(ps.TempK);
  const double kSum = g.nHom > 0 ? Member(ps.ForwardRate[1]) + Member(ps.BackwardRate[1]) : 0.0;
  if (g.nHom == 0 || kSum == 0.0)
    g.dm = 10.0;
  else
    g.dm = Div(kSum * kGasConst * tempK, kFaraday * std::fabs(Member(ps.EStep)));

  // Sub-steps per data point and the time step.
  const double tDrop = Member(ps.TDrop);
  const double tPulse = Member(ps.TPulse);
  switch (g.technique->sampling) {
    case Sampling::SweepPoint:
      g.subSteps = 1;
      g.dt = tDrop;
      break;
    case Sampling::DropEnd:
      g.subSteps = 10;
      g.dt = tDrop / 10.0;
      break;
    case Sampling::PulseEnd:
    case Sampling::PulseDifference: {
      double k = std::nearbyint(std::fmax(Div(tDrop, tPulse), 2.0));
      if (k > kMaxSubSteps) throw RuntimeError(err::kOverflow);
      g.subSteps = static_cast<int>(k);
      if (g.subSteps % 2 != 0) ++g.subSteps;
      g.dt = tPulse;
      break;
    }
    case Sampling::HalfCycles:
      g.subSteps = 2;
      g.dt = tPulse;
      break;
  }

  // A finer setting takes a linear sweep's points as stepParts sub-steps
  // along the ramp, and the sub-steps of the other techniques in stepParts
  // implicit steps each.
  const bool fine = g.accuracy > 0;
  g.settleSteps = fine && g.secondOrder && g.nHom >= 1 &&
                  (g.mechanism->Reaction(1).kind == Homogeneous::Dimerisation ||
                   g.mechanism->Reaction(1).kind == Homogeneous::Dissociation);
  const double classicDt = g.dt;
  // How long the solution evolves: a drop's life, or the whole program.
  const double life = (g.technique->newDropEachPoint ? 1.0 : g.nData) * g.subSteps * g.dt;
  g.pulseParts = g.acc.pulseParts;
  if (fine && g.technique->sampling == Sampling::SweepPoint) {
    g.subSteps = g.acc.stepParts;
    g.pointStride = g.acc.pointStride;
    g.dt = tDrop * g.pointStride / g.subSteps;
    g.ramp = true;
  } else {
    g.stepParts = g.acc.stepParts;
  }

  // Number of boxes and the grid (beta = 1): boundaries x_i and centres c_i
  // in units of the first box width.
  const double e1 = std::exp(1.0) - 1.0;
  const double nReal = Log(6.0 * e1 * Sqrt(g.dm * g.nData) + 1.0) + 2.0;
  if (!(nReal <= kMaxBoxes)) throw RuntimeError(err::kSubscript);
  g.boxes = static_cast<int>(std::nearbyint(nReal));
  int reached = static_cast<int>(std::floor(nReal));  // boxes with coefficients
  int N = g.boxes;
  std::vector<double> x(static_cast<size_t>(reached) + 2, 0.0), c(static_cast<size_t>(reached) + 2, 0.0);
  for (int i = 1; i <= reached + 1; ++i) {
    x[i] = Finite((std::exp(i - 1.0) - 1.0) / e1);
    c[i] = Finite((std::exp(i - 0.5) - 1.0) / e1);
  }

  // Scales.
  g.dx = Sqrt(Div(g.dmax * g.dt, g.dm));
  if (fine) {
    // Boxes growing by e^beta from a first box boxRefine times narrower than
    // the classic one, out to kFineReach diffusion lengths.
    const double classicDx = Sqrt(Div(g.dmax * classicDt, g.dm));
    const double reach = kFineReach * Sqrt(g.dmax * life);
    g.dx = classicDx / g.acc.boxRefine;
    const double beta = g.acc.beta, grow = std::expm1(beta);
    const double end = Div(reach, g.dx);
    int n = 1;
    while (std::expm1(beta * n) / grow < end) {
      ++n;
      if (n > kMaxBoxes) throw RuntimeError(err::kSubscript);
    }
    N = reached = g.boxes = n;
    x.assign(static_cast<size_t>(n) + 2, 0.0);
    c.assign(static_cast<size_t>(n) + 2, 0.0);
    for (int i = 1; i <= n + 1; ++i) {
      x[i] = std::expm1(beta * (i - 1)) / grow;
      c[i] = std::expm1(beta * (i - 0.5)) / grow;
    }
    g.dm = Div(g.dmax * g.dt, g.dx * g.dx);
  }

  // The thin film and the rotating disk bound the diffusion space: their own
  // grid, which also sets the first box width and DM.
  BoxGrid bounded;
  const bool isBounded = BoundedGrid(g, ps, g.dx * x[static_cast<size_t>(reached) + 1], bounded);
  if (isBounded) {
    N = reached = g.boxes = bounded.boxes;
    x = bounded.x;
    c = bounded.c;
  }
  const double radius = Div(Member(ps.Radius), g.dx);  // R, in first box widths
  // 3: spherical, hemispherical, microdisc; 2: cylindrical, hemicylindrical;
  // 1: planar, thin film, rotating disk.
  const int family = g.geometry->family == GridFamily::Spherical     ? 3
                     : g.geometry->family == GridFamily::Cylindrical ? 2
                                                                     : 1;
  if (family != 1 && radius < 0.0) throw RuntimeError(err::kInvalidCall);  // no curved surface
  g.centre = c;
  g.radius = radius;
  g.family = family;

  // Geometry coefficients l_j (towards the electrode) and u_j (towards the
  // bulk). Planar: the finite-volume coefficients of the expanding grid.
  // Curved electrodes: every face carries the exact steady-state conductance
  // between its two nodes, node 0 being the surface at radius R and node j at
  // rn(j) = R + c_j, so that a steady state at a small electrode comes out
  // right; the surface distance delta below is the matching one. The finer
  // settings take the sphere family as the planar scheme for u = r C, whose
  // diffusion d2u/dr2 is exactly planar: l_j = r_(j-1) / (r_j w_j d_j-),
  // u_j = r_(j+1) / (r_j w_j d_j+) and the diagonal (1/d_j- + 1/d_j+) / w_j,
  // a steady state being linear in u and so still exact (the surface
  // distance is the same). That scheme conserves sum r_j^2 w_j C_j exactly
  // against the current, not the shells' amounts: its box volumes are
  // r_j^2 w_j, which is also the closer quadrature of the amount in the
  // solution (the nodes are not the shells' centres).
  std::vector<double> lowerGeom(static_cast<size_t>(N) + 2, 0.0), upperGeom(static_cast<size_t>(N) + 2, 0.0);
  std::vector<double> diagonalGeom;  // the finer settings' sphere: the planar scheme for r C
  if (fine && family == 3) diagonalGeom.assign(static_cast<size_t>(N) + 2, 0.0);
  g.volume.assign(static_cast<size_t>(N) + 2, 0.0);
  for (int j = 1; j <= reached; ++j) {
    const double width = x[j + 1] - x[j];
    const double below = j == 1 ? c[1] : c[j] - c[j - 1];  // node distance to the electrode side
    const double above = c[j + 1] - c[j];
    if (family == 1) {
      lowerGeom[j] = Div(1.0, width * below);
      upperGeom[j] = Div(1.0, width * above);
      g.volume[j] = width;
    } else {
      const double r1 = radius + x[j], r2 = radius + x[j + 1];
      const double rPrev = j == 1 ? radius : radius + c[j - 1];
      const double rHere = radius + c[j], rNext = radius + c[j + 1];
      if (family == 3) {
        const double v = Finite(width * (r2 * r2 + r1 * r2 + r1 * r1));  // r2^3 - r1^3
        lowerGeom[j] = Div(3.0 * rPrev * rHere, v * below);
        upperGeom[j] = Div(3.0 * rHere * rNext, v * above);
        g.volume[j] = v / 3.0;
        if (!diagonalGeom.empty()) {
          lowerGeom[j] = Div(rPrev, rHere * width * below);
          upperGeom[j] = Div(rNext, rHere * width * above);
          diagonalGeom[j] = Div(1.0 / below + 1.0 / above, width);
          g.volume[j] = Finite(rHere * rHere * width);
        }
      } else {
        const double v = Finite(width * (r1 + r2));  // r2^2 - r1^2
        lowerGeom[j] = Div(2.0, v * LogRatio(below, rPrev));
        upperGeom[j] = Div(2.0, v * LogRatio(above, rHere));
        g.volume[j] = v / 2.0;
      }
    }
  }
  if (isBounded && bounded.wall) upperGeom[N] = 0.0;  // nothing crosses the film's wall
  if (family == 1)
    g.delta = g.dx * c[1];
  else if (family == 3)
    g.delta = g.dx * Div(radius * c[1], radius + c[1]);
  else
    g.delta = g.dx * radius * LogRatio(c[1], radius);
  for (int s = 0; s < S; ++s) g.rho[s] = Div(g.delta, g.dcoef[s]);
  g.q = 0.001 * kFaraday * Member(ps.Area) * g.cmax;
  if (g.autocatalytic) g.currentLimit = kPlausibilityFactor * CurrentScale(ps);

  // Box coefficients and blocks, for the full sub-step and, for the pulse
  // techniques, for the parts of a pulse sub-step.
  auto build = [&](CoefficientSet& set, double scale) {
    set.used = true;
    BlockSystem& sys = set.sys;
    sys.Resize(N, g.last);
    for (int h = 1; h <= g.nHom; ++h) {
      set.kf[h] = Finite(Member(ps.ForwardRate[h]) * g.dt * scale);
      set.kb[h] = Finite(Member(ps.BackwardRate[h]) * g.dt * scale);
    }
    set.base.assign(static_cast<size_t>(N) + 2, SmallMatrix{});
    for (int j = 1; j <= N; ++j) {
      SmallMatrix& m = set.base[j];
      for (int s = 0; s < S; ++s) {
        const double dms = Div(g.dm * g.dcoef[s], g.dmax) * scale;
        sys.lower[j][s] = Finite(dms * lowerGeom[j]);
        sys.upper[j][s] = Finite(dms * upperGeom[j]);
        if (isBounded) AddConvection(bounded, j, scale, sys.lower[j][s], sys.upper[j][s]);
        if (diagonalGeom.empty())
          m[s][s] = 1.0 + sys.lower[j][s] + sys.upper[j][s];
        else
          m[s][s] = 1.0 + Finite(dms * diagonalGeom[j]);
      }
      AddFirstOrderTerms(g, set, m);
    }
    sys.blocks = set.base;
  };
  // A finer setting adds the blocks of its second-order steps, whose
  // implicit part is 2/3 of the step.
  if (g.stepParts == 1)
    build(g.full, 1.0);
  else
    build(g.full, 1.0 / g.stepParts);
  if (g.technique->Pulsed()) build(g.part, 1.0 / g.pulseParts);
  g.bdf2 = fine;
  if (g.bdf2) {
    build(g.fullBdf, 2.0 / 3.0 / g.stepParts);
    if (g.technique->Pulsed()) build(g.partBdf, 2.0 / 3.0 / g.pulseParts);
  }
  g.bdf3 = fine && g.acc.order >= 3 && !g.secondOrder;
  if (g.bdf3) {
    build(g.fullBdf3, 6.0 / 11.0 / g.stepParts);
    if (g.technique->Pulsed()) build(g.partBdf3, 6.0 / 11.0 / g.pulseParts);
  }

  // Surface relation matrices: M_link is the identity plus the link entries
  // D_column / D_row; the kinetic rows of M_kin are written every sub-step.
  g.link = SmallMatrix{};
  for (int s = 0; s < S; ++s) g.link[s][s] = 1.0;
  for (int i = 0; i < g.mechanism->nLinks; ++i) {
    const LinkEntry& e = g.mechanism->links[i];
    g.link[e.row][e.column] = Div(g.dcoef[e.column], g.dcoef[e.row]);
  }
  g.kinetics.matrix = g.link;
  g.linkInverse = g.link;
  Require(InvertSmallMatrix(g.linkInverse, g.last));

  if (!g.secondOrder) {
    Require(EliminateBlocks(g.full.sys, g.linkInverse));
    if (g.part.used) Require(EliminateBlocks(g.part.sys, g.linkInverse));
    if (g.fullBdf.used) Require(EliminateBlocks(g.fullBdf.sys, g.linkInverse));
    if (g.partBdf.used) Require(EliminateBlocks(g.partBdf.sys, g.linkInverse));
    if (g.fullBdf3.used) Require(EliminateBlocks(g.fullBdf3.sys, g.linkInverse));
    if (g.partBdf3.used) Require(EliminateBlocks(g.partBdf3.sys, g.linkInverse));
    if (fine && !g.cross)
      for (auto* set : {&g.full, &g.part, &g.fullBdf, &g.partBdf, &g.fullBdf3, &g.partBdf3})
        if (set->used) set->diagonalSweep = FoldDiagonal(set->sys, set->diagonal);
  }

  g.conc.assign(static_cast<size_t>(N) + 2, g.c0);
  g.rhs.assign(static_cast<size_t>(N) + 2, SpeciesVector{});
  if (g.secondOrder)
    for (auto* v : {&g.old, &g.source, &g.shifted, &g.trial})
      v->assign(static_cast<size_t>(N) + 2, SpeciesVector{});
  if (g.bdf2)
    for (auto* v : {&g.history, &g.combo, &g.predicted}) v->assign(static_cast<size_t>(N) + 2, g.c0);
  if (g.bdf3) g.history2.assign(static_cast<size_t>(N) + 2, g.c0);
  // The classic setting forms every second-order step's reduction with the
  // dense kernels; a finer one forms it over the blocks' pattern or keeps it
  // over the steps it serves (SolveWithKeptReduction).
  g.keepReduction = g.secondOrder && fine && (g.acc.keepReduction || g.acc.sparseReduction);
  if (g.keepReduction) {
    g.iterate.assign(static_cast<size_t>(N) + 2, SpeciesVector{});
    g.departure.assign(static_cast<size_t>(N) + 2, SmallMatrix{});
    for (auto* set : {&g.full, &g.part, &g.fullBdf, &g.partBdf})
      if (set->used) {
        set->factored.assign(static_cast<size_t>(N) + 2, SmallMatrix{});
        FoldCouplings(set->sys, set->fold);
      }
    // The pattern: the base blocks' entries and those the linearisation
    // writes about a state with every concentration present (each is a rate
    // constant times concentrations, so no other state adds one).
    BlockPattern pattern = 0;
    std::vector<SpeciesVector> present(static_cast<size_t>(N) + 2, SpeciesVector{1.0, 1.0, 1.0, 1.0});
    for (auto* set : {&g.full, &g.part, &g.fullBdf, &g.partBdf}) {
      if (!set->used) continue;
      Relinearise(g, *set, present);
      for (int j = 1; j <= N; ++j) pattern |= PatternOf(set->sys.blocks[j], g.last);
    }
    g.pattern = ClosedPattern(pattern, g.last);
    g.direct = g.acc.sparseReduction;
  }
}

}  // namespace zorvan::digital

namespace zorvan {

// Measured at 25 degrees C, D = 1e-5 cm2/s, 0.1 V/s and 1 mV steps (see the
// README): the second-order steps and the sub-steps set the error of the
// peak heights and potentials, the expansion that of the cylinders.
AccuracyGrid AccuracyFor(int level) {
  if (level == 1) return {0.25, 2.0, 1, kPulseParts};
  if (level == 2) return {0.125, 4.0, 2, 2 * kPulseParts};
  return {};
}

}  // namespace zorvan
