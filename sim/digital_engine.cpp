// The digital simulation engine. The diffusion space in front of the
// electrode is divided into boxes whose widths grow by a factor e; every
// sub-step is one fully implicit step of diffusion and homogeneous chemistry
// for all species in all boxes, solved as one block-tridiagonal system whose
// first row is closed by the surface relations of the electron transfers.
//
// Species are counted from 0 inside the engine (A = 0 .. D = 3), boxes from 1
// (node 0 is the electrode surface, node N + 1 the bulk). Concentrations are
// normalised by Cmax, the largest initial concentration.
#include "sim/digital_engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "app/platform.h"
#include "sim/mechanisms.h"

namespace zorvan {

namespace {

constexpr int A = 0, B = 1, C = 2, D = 3;
constexpr const char* kPrefix = "CV Error: ";
constexpr const char* kTail = "! Please try again by other initial values.";

// --- The singular-matrix watch -------------------------------------------
//
// The full inversion reports a singular matrix by its own message and returns
// a partly transformed matrix. Carrying on would solve with that matrix
// (currents growing by orders of magnitude from point to point until the
// exponential overflows) and repeat the message for every box of every later
// sub-step, so the engine passes this forwarding platform to the matrix
// routines: it shows the message and ends the run there, like any other
// run-time error, without the "CV Error: " message.

class NullCanvas : public Canvas {
 public:
  void Erase() override {}
  void SetWindow(double, double, double, double) override {}
  void SetDashed(bool) override {}
  void Line(double, double, double, double) override {}
  void Rect(double, double, double, double) override {}
  void Point(double, double) override {}
  void Text(double, double, const std::string&) override {}
};

// Ends a run after the singular-matrix message (already shown).
struct SingularStop {};

class SingularWatch : public Platform {
 public:
  explicit SingularWatch(Platform* inner) : inner_(inner) {}

  void ShowMessage(const std::string& text) override {
    if (inner_ != nullptr) inner_->Message(text);
    throw SingularStop{};
  }
  std::optional<std::string> OpenFileName(const std::string& f) override {
    return inner_ != nullptr ? inner_->OpenFileName(f) : std::nullopt;
  }
  std::optional<std::string> SaveFileName(const std::string& f) override {
    return inner_ != nullptr ? inner_->SaveFileName(f) : std::nullopt;
  }
  void ResultLine(const std::string& line) override {
    if (inner_ != nullptr) inner_->ResultLine(line);
  }
  void ClearResults() override {
    if (inner_ != nullptr) inner_->ClearResults();
  }
  void ShowWindow(const std::string& form) override {
    if (inner_ != nullptr) inner_->ShowWindow(form);
  }
  void HideWindow(const std::string& form) override {
    if (inner_ != nullptr) inner_->HideWindow(form);
  }
  void WaitCursor(bool on) override {
    if (inner_ != nullptr) inner_->WaitCursor(on);
  }
  double SecondsSinceMidnight() override { return inner_ != nullptr ? inner_->SecondsSinceMidnight() : 0; }
  double MonotonicSeconds() override { return inner_ != nullptr ? inner_->MonotonicSeconds() : 0; }
  Canvas& PlotCanvas() override { return inner_ != nullptr ? inner_->PlotCanvas() : canvas_; }

 private:
  Platform* inner_;
  NullCanvas canvas_;
};

// --- Surface relations per mechanism --------------------------------------
//
// The surface concentrations C(., 0) are tied to the first box by
// M_link C(., 1) = M_kin C(., 0). Each electrode step r owns one kinetic row,
// the row of one of its two species X: with rho_X = delta / D_X it states
//   D_X (X_1 - X_0) / delta = (kf_r ox_0 - kb_r red_0)   for X the oxidised form,
//   D_X (X_1 - X_0) / delta = (kb_r red_0 - kf_r ox_0)   for X the reduced form,
// the flux of X at the surface balancing what step r consumes or produces.
// The remaining rows are link rows: a link entry (row, column) holds
// D_column / D_row, so that the row states
//   sum over its species of D_s (s_1 - s_0) = 0,
// the diffusion fluxes of the linked species balancing at the surface.
//
// Mechanism 3 (A + ne = B, B + ne = C, C + ne = D): the kinetic rows are A
// (step 1), C (step 2, C its reduced form) and D (step 3, D its reduced form).
// The row of B links all four species, the total flux of A + B + C + D at
// the surface being zero (no species leaves through the electrode). The row
// of C is both: it carries step 2's kinetics and a link entry (C, D), so it
// states D_C (C_1 - C_0) + D_D (D_1 - D_0) = delta (kb_2 C_0 - kf_2 B_0):
// step 3 only turns C into D, so C and D together leave the surface as fast
// as step 2 forms C. With the rows of A and D these are the four flux
// balances of three consecutive electron transfers.
struct LinkEntry {
  int row, col;
};
struct SurfaceRows {
  std::array<int, 4> kineticRow;  // index r = 1 .. NHet
  int links;
  std::array<LinkEntry, 4> link;
};

SurfaceRows RowsOf(int m) {
  switch (m) {
    case 2:
    case 14:
    case 15:
      return {{-1, A, C, -1}, 2, {{{B, A}, {B, C}}}};
    case 3:
      return {{-1, A, C, D}, 4, {{{B, A}, {B, C}, {B, D}, {C, D}}}};
    case 4:
    case 11:
    case 12:
    case 13:
      return {{-1, A, C, -1}, 2, {{{B, A}, {D, C}}}};
    default:  // 1, 5 .. 10, 16, 17
      return {{-1, A, -1, -1}, 1, {{{B, A}}}};
  }
}

// Mechanisms whose block entries follow the concentrations (second-order
// homogeneous steps) and are re-linearised before every implicit step.
bool IsSecondOrder(int m) { return m == 8 || m == 10 || m == 16 || m == 17; }

// --- One run --------------------------------------------------------------

// The box coefficients and homogeneous terms of one time-step length: the
// full sub-step, or the part of a pulse sub-step (kPulseParts of them).
struct CoefficientSet {
  BlockSystem sys;
  std::vector<SmallMatrix> base;     // blocks before the concentration-dependent entries
  std::array<double, 3> kf{}, kb{};  // dimensionless homogeneous rate constants, h = 1, 2
  bool used = false;
};

struct Run {
  // Selections and copies of the parameter set.
  int mech = 0, tech = 0, electrode = 0, species = 0, last = 0, nHet = 0, nHom = 0;
  int nData = 0, sweepPoints = 0;
  double ru = 0, frt = 0, eStart = 0, ePulse = 0, pCoef = 0;
  SpeciesVector c0{}, dcoef{}, rho{};
  std::array<double, 4> ks{}, alpha{}, nElec{}, eFormal{};
  std::array<std::array<int, 2>, 4> pair{};
  SurfaceRows rows{};

  // Grid and scales.
  int subSteps = 0, boxes = 0;
  double cmax = 0, dmax = 0, dm = 0, dt = 0, dx = 0, delta = 0, q = 0;
  std::vector<double> volume;

  SmallMatrix link{}, linkInverse{};
  CoefficientSet full, part;
  std::vector<SpeciesVector> conc, rhs;
  // The cross reaction's work arrays: the state before the step, the
  // constant part of its linearisation, the right-hand side with it, and a
  // trial solution.
  std::vector<SpeciesVector> old, source, shifted, trial;
  long solves = 0;
};

double Member(const Num& x) { return x.v; }

// ln((r + step) / r), accurate when the step is small against r.
double LogRatio(double step, double r) {
  const double ratio = Div(step, r);
  if (!(ratio > -1.0)) throw RuntimeError(err::kInvalidCall);
  return std::log1p(ratio);
}

void ReadSelections(Run& g, const ParameterSet& ps, double ru) {
  g.ru = ru;
  g.mech = AsInt(ps.Mechanism);
  g.tech = AsInt(ps.Technique);
  g.electrode = AsInt(ps.Electrode);
  g.species = AsInt(ps.MechSpecies);
  g.nHet = AsInt(ps.NHet);
  g.nHom = AsInt(ps.NHom);
  g.nData = AsInt(ps.NData);
  g.sweepPoints = AsInt(ps.SweepPoints);
  if (g.mech < 1 || g.mech > 17 || g.tech < 1 || g.tech > 5) throw RuntimeError(err::kInvalidCall);
  if (g.species < 2 || g.species > kMaxSpecies || g.nHet < 1 || g.nHet > 3 || g.nHom < 0 || g.nHom > 2)
    throw RuntimeError(err::kSubscript);
  const MechanismInfo& info = Mechanism(g.mech);
  if (g.species != info.species || g.nHet != info.nHet || g.nHom != info.nHom)
    throw RuntimeError(err::kSubscript);
  g.last = g.species - 1;
  for (int r = 1; r <= g.nHet; ++r) {
    g.pair[r] = DigitalStepSpecies(g.mech, r);
    if (g.pair[r][0] > g.last || g.pair[r][1] > g.last) throw RuntimeError(err::kSubscript);
    g.ks[r] = Member(ps.StdRate[r]);
    g.alpha[r] = Member(ps.Alpha[r]);
    g.nElec[r] = Member(ps.NElec[r]);
    g.eFormal[r] = Member(ps.EFormal[r]);
  }
  g.rows = RowsOf(g.mech);
  for (int i = 0; i < g.rows.links; ++i)
    if (g.rows.link[i].row > g.last || g.rows.link[i].col > g.last) throw RuntimeError(err::kSubscript);
  g.frt = Member(ps.FRT);
  g.eStart = Member(ps.EStart);
  g.ePulse = Member(ps.EPulse);
  g.pCoef = Member(ps.PCoef[1]);
}

// Step 1 of a run: normalisation, grid, coefficients, blocks and surface
// relation matrices, and the initial solution.
void Prepare(Run& g, const ParameterSet& ps, Platform* ui) {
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
  switch (g.tech) {
    case 1:
      g.subSteps = 1;
      g.dt = tDrop;
      break;
    case 2:
      g.subSteps = 10;
      g.dt = tDrop / 10.0;
      break;
    case 3:
    case 4: {
      double k = std::nearbyint(std::fmax(Div(tDrop, tPulse), 2.0));
      if (k > kMaxSubSteps) throw RuntimeError(err::kOverflow);
      g.subSteps = static_cast<int>(k);
      if (g.subSteps % 2 != 0) ++g.subSteps;
      g.dt = tPulse;
      break;
    }
    default:
      g.subSteps = 2;
      g.dt = tPulse;
      break;
  }

  // Number of boxes and the grid (beta = 1): boundaries x_i and centres c_i
  // in units of the first box width.
  const double e1 = std::exp(1.0) - 1.0;
  const double nReal = Log(6.0 * e1 * Sqrt(g.dm * g.nData) + 1.0) + 2.0;
  if (!(nReal <= kMaxBoxes)) throw RuntimeError(err::kSubscript);
  g.boxes = static_cast<int>(std::nearbyint(nReal));
  const int reached = static_cast<int>(std::floor(nReal));  // boxes with coefficients
  const int N = g.boxes;
  std::vector<double> x(static_cast<size_t>(reached) + 2, 0.0), c(static_cast<size_t>(reached) + 2, 0.0);
  for (int i = 1; i <= reached + 1; ++i) {
    x[i] = Finite((std::exp(i - 1.0) - 1.0) / e1);
    c[i] = Finite((std::exp(i - 0.5) - 1.0) / e1);
  }

  // Scales.
  g.dx = Sqrt(Div(g.dmax * g.dt, g.dm));
  const double radius = Div(Member(ps.Radius), g.dx);               // R, in first box widths
  const int family = (g.electrode >= 2 && g.electrode <= 4)   ? 3   // spherical, hemispherical, microdisc
                     : (g.electrode == 5 || g.electrode == 6) ? 2   // cylindrical, hemicylindrical
                                                              : 1;  // planar, thin film, rotating disk
  if (family != 1 && radius < 0.0) throw RuntimeError(err::kInvalidCall);  // no curved surface

  // Geometry coefficients l_j (towards the electrode) and u_j (towards the
  // bulk). Planar: the finite-volume coefficients of the expanding grid.
  // Curved electrodes: every face carries the exact steady-state conductance
  // between its two nodes, node 0 being the surface at radius R and node j at
  // rn(j) = R + c_j, so that a steady state at a small electrode comes out
  // right; the surface distance delta below is the matching one.
  std::vector<double> lowerGeom(static_cast<size_t>(N) + 2, 0.0), upperGeom(static_cast<size_t>(N) + 2, 0.0);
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
      } else {
        const double v = Finite(width * (r1 + r2));  // r2^2 - r1^2
        lowerGeom[j] = Div(2.0, v * LogRatio(below, rPrev));
        upperGeom[j] = Div(2.0, v * LogRatio(above, rHere));
        g.volume[j] = v / 2.0;
      }
    }
  }
  if (family == 1)
    g.delta = g.dx * c[1];
  else if (family == 3)
    g.delta = g.dx * Div(radius * c[1], radius + c[1]);
  else
    g.delta = g.dx * radius * LogRatio(c[1], radius);
  for (int s = 0; s < S; ++s) g.rho[s] = Div(g.delta, g.dcoef[s]);
  g.q = 0.001 * kFaraday * Member(ps.Area) * g.cmax;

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
        m[s][s] = 1.0 + sys.lower[j][s] + sys.upper[j][s];
      }
      // Homogeneous terms that do not depend on the concentrations. A row
      // is the species whose balance it is, a column the species it
      // multiplies; a forward step X -> Y consumes X at kf * X.
      const double kf1 = set.kf[1], kb1 = set.kb[1], kf2 = set.kf[2], kb2 = set.kb[2];
      auto exchange = [&m](int x, int y, double kxy, double kyx) {  // X -> Y at kxy, Y -> X at kyx
        m[x][x] += kxy;
        m[x][y] = -kyx;
        m[y][x] = -kxy;
        m[y][y] += kyx;
      };
      switch (g.mech) {
        case 5:
          exchange(C, A, kf1, kb1);
          break;
        case 6:
          exchange(C, A, kf1, kb1);
          exchange(B, D, kf2, kb2);
          break;
        case 7:
        case 11:
          exchange(B, C, kf1, kb1);
          break;
        case 8:  // 2B -> C; the B entries follow B (Relinearise)
          m[B][C] = -2.0 * kb1;
          m[C][C] += kb1;
          break;
        case 9:
          exchange(B, A, kf1, kb1);
          break;
        case 10:  // 2B -> A; the B entries follow B (Relinearise)
          m[A][A] += kb1;
          m[B][A] = -2.0 * kb1;
          break;
        case 12:
        case 15:
          exchange(B, D, kf1, kb1);
          break;
        case 13:
          exchange(B, D, kf1, kb1);
          exchange(C, A, kf2, kb2);
          break;
        case 14:
          exchange(C, D, kf1, kb1);
          break;
        case 17:  // C -> A + pD; the A entries follow D (Relinearise)
          m[A][C] = -kf1;
          m[C][C] += kf1;
          m[D][C] = -g.pCoef * kf1;
          break;
        default:  // 1 .. 4 and 16 (16 is wholly concentration-dependent)
          break;
      }
    }
    sys.blocks = set.base;
  };
  build(g.full, 1.0);
  if (g.tech >= 3) build(g.part, 1.0 / kPulseParts);

  // Surface relation matrices: M_link is the identity plus the link entries
  // D_column / D_row; the kinetic rows of M_kin are written every sub-step.
  g.link = SmallMatrix{};
  for (int s = 0; s < S; ++s) g.link[s][s] = 1.0;
  for (int i = 0; i < g.rows.links; ++i) {
    const LinkEntry& e = g.rows.link[i];
    g.link[e.row][e.col] = Div(g.dcoef[e.col], g.dcoef[e.row]);
  }
  g.linkInverse = g.link;
  InvertSmallMatrix(g.linkInverse, g.last, ui);

  if (!IsSecondOrder(g.mech)) {
    EliminateBlocks(g.full.sys, g.linkInverse, ui);
    if (g.part.used) EliminateBlocks(g.part.sys, g.linkInverse, ui);
  }

  g.conc.assign(static_cast<size_t>(N) + 2, g.c0);
  g.rhs.assign(static_cast<size_t>(N) + 2, SpeciesVector{});
  if (g.mech == 16)
    for (auto* v : {&g.old, &g.source, &g.shifted, &g.trial})
      v->assign(static_cast<size_t>(N) + 2, SpeciesVector{});
}

// The concentration-dependent entries of the second-order steps, linearised
// about the concentrations `point` (subscript o below: the box's values
// before the step, or the latest iterate of the cross reaction's solve);
// each conserves what its reaction conserves.
enum class CrossForm { Linearised, Transfers };

void Relinearise(Run& g, CoefficientSet& set, const std::vector<SpeciesVector>& point,
                 CrossForm form = CrossForm::Linearised) {
  const int S = g.species;
  const double kf = set.kf[1], kb = set.kb[1];
  for (int j = 1; j <= g.boxes; ++j) {
    SmallMatrix& m = set.sys.blocks[j];
    const SmallMatrix& base = set.base[j];
    for (int s = 0; s < S; ++s)
      for (int t = 0; t < S; ++t) m[s][t] = base[s][t];
    const SpeciesVector& o = point[j];
    switch (g.mech) {
      case 8:  // 2B = C at r = kf Bo B - kb C: B loses 2r, C gains r
        m[B][B] += 2.0 * kf * o[B];
        m[C][B] = -kf * o[B];
        break;
      case 10:  // 2B = A at r = kf Bo B - kb A: B loses 2r, A gains r
        m[B][B] += 2.0 * kf * o[B];
        m[A][B] = -kf * o[B];
        break;
      case 16:
        if (form == CrossForm::Linearised) {
          // B + C = A + D at r = kf B C - kb A D, linearised about o:
          // r = kf (Co B + Bo C) - kb (Do A + Ao D) - z with
          // z = kf Bo Co - kb Ao Do. A and D gain r, B and C lose it, so every
          // balance of the reaction holds exactly; the constant part -z goes
          // to the right-hand side (source).
          const double fb = kf * o[B], fc = kf * o[C], ba = kb * o[A], bd = kb * o[D];
          m[A][A] += bd, m[B][A] = -bd, m[C][A] = -bd, m[D][A] = bd;
          m[A][B] = -fc, m[B][B] += fc, m[C][B] = fc, m[D][B] = -fc;
          m[A][C] = -fb, m[B][C] = fb, m[C][C] += fb, m[D][C] = -fb;
          m[A][D] = ba, m[B][D] = -ba, m[C][D] = -ba, m[D][D] += ba;
          const double z = kf * o[B] * o[C] - kb * o[A] * o[D];
          g.source[j] = {-z, z, z, -z};
        } else {
          // The same reaction as four transfers, each written in the new
          // concentration of the species it leaves: B -> A and C -> D at
          // kf Co B and kf Bo C, A -> B and D -> C at kb Do A and kb Ao D.
          // Every entry off the diagonal is a production, so no
          // concentration turns negative; B and C need not react in equal
          // amounts, so this serves only as the starting point of the solve
          // in SolveCrossReaction.
          const double fb = kf * std::fmax(o[B], 0.0), fc = kf * std::fmax(o[C], 0.0);
          const double ba = kb * std::fmax(o[A], 0.0), bd = kb * std::fmax(o[D], 0.0);
          m[A][A] += bd;
          m[B][A] = -bd;
          m[B][B] += fc;
          m[A][B] = -fc;
          m[C][C] += fb;
          m[D][C] = -fb;
          m[D][D] += ba;
          m[C][D] = -ba;
        }
        break;
      case 17: {  // C = A + pD at r = kf C - kb Do^p A: A gains r, D gains p r, C loses r
        const double back = kb * std::pow(o[D], g.pCoef);
        m[A][A] += back;
        m[C][A] = -back;
        m[D][A] = g.pCoef * back;
        break;
      }
      default:
        break;
    }
  }
}

// The electrode kinetics at one potential: Butler-Volmer rate constants of
// every electrode step and M_kin with their kinetic rows.
struct Kinetics {
  std::array<double, 4> kf{}, kb{};
  SmallMatrix matrix{};
};

void SetKinetics(const Run& g, double e, Kinetics& k) {
  k.matrix = g.link;
  for (int r = 1; r <= g.nHet; ++r) {
    const double eta = g.nElec[r] * g.frt * (e - g.eFormal[r]);
    k.kf[r] = Finite(g.ks[r] * Exp(-g.alpha[r] * eta));
    k.kb[r] = Finite(g.ks[r] * Exp((1.0 - g.alpha[r]) * eta));
    const int x = g.rows.kineticRow[r];
    const int ox = g.pair[r][0], red = g.pair[r][1];
    const double rho = g.rho[x];
    if (x == ox) {
      k.matrix[x][ox] = 1.0 + k.kf[r] * rho;
      k.matrix[x][red] = -k.kb[r] * rho;
    } else {
      k.matrix[x][ox] = -k.kf[r] * rho;
      k.matrix[x][red] = 1.0 + k.kb[r] * rho;
    }
  }
}

// Current of every electrode step for the surface concentrations c0; returns
// the total.
double Currents(const Run& g, const Kinetics& k, const SpeciesVector& c0, SpeciesVector& current) {
  double total = 0.0;
  for (int r = 1; r <= g.nHet; ++r) {
    const int ox = g.pair[r][0], red = g.pair[r][1];
    current[r] = Finite(g.nElec[r] * g.q * (k.kf[r] * c0[ox] - k.kb[r] * c0[red]));
    total += current[r];
  }
  return Finite(total);
}

// The electrode potential of an implicit step with an uncompensated
// resistance: the root of h(x) = x - e - Ru * I(x), I(x) being the step's
// total current at electrode potential x (reduction positive, so a reduction
// current holds the electrode positive of the applied potential e). The drop
// is taken at the step's own current: correcting by the current of the last
// sampled sub-step instead makes every step overshoot the one before once
// Ru dI/dE exceeds 1 (about 50 ohm for a reversible wave at 1 cm2, 1 mM and
// 0.1 V/s), and the curve then alternates from point to point with currents
// of either sign ten times the peak. The
// reduced right-hand sides are already in g.rhs; each trial is one surface
// solve. The current falls as x rises, so h rises by at least 1 per volt and
// [e, e + Ru I(e)] brackets the root; the Illinois variant of regula falsi
// closes the bracket. Leaves k at the returned potential.
double OhmicPotential(Run& g, const BlockSystem& sys, double e, Kinetics& k, SingularWatch& watch) {
  SpeciesVector trial{}, current{};
  auto h = [&](double x) {
    SetKinetics(g, x, k);
    SolveSurface(sys, k.matrix, g.rhs, trial, &watch);
    return x - e - g.ru * Currents(g, k, trial, current);
  };
  double a = e, fa = h(e);
  if (fa == 0.0) return e;
  // The far end e + Ru I(e) of the bracket may lie tens of volts away (a
  // large current through a large resistance), where the rate constants
  // overflow although the root does not lie there; it is first taken no
  // further than the potentials at which every rate constant stays finite.
  const double far = Finite(e - fa);
  double lowest = -HUGE_VAL, highest = HUGE_VAL;
  for (int r = 1; r <= g.nHet; ++r) {
    const double slope =
        std::fabs(g.nElec[r] * g.frt) * std::fmax(std::fabs(g.alpha[r]), std::fabs(1.0 - g.alpha[r]));
    if (!(slope > 0.0)) continue;
    const double span = 600.0 / slope;  // exp(600) times any rate constant stays finite
    lowest = std::fmax(lowest, g.eFormal[r] - span);
    highest = std::fmin(highest, g.eFormal[r] + span);
  }
  double b = lowest <= highest ? std::clamp(far, lowest, highest) : far, fb = h(b);
  if (fb == 0.0) return b;
  if ((fa < 0.0) == (fb < 0.0) && b != far) {  // the root lies beyond: an overflow there is genuine
    b = far;
    fb = h(b);
    if (fb == 0.0) return b;
  }
  if ((fa < 0.0) == (fb < 0.0)) return b;  // no bracket (the current is not monotonic): one correction
  const double tolerance = 1e-12 * (1.0 + std::fabs(e));
  for (int i = 0; i < 100 && std::fabs(b - a) > tolerance && std::fabs(fb) > tolerance; ++i) {
    const double c = b - fb * (b - a) / (fb - fa);
    const double fc = h(c);
    if (fc == 0.0) return c;
    if ((fc < 0.0) != (fb < 0.0)) {
      a = b;
      fa = fb;
    } else {
      fa *= 0.5;
    }
    b = c;
    fb = fc;
  }
  SetKinetics(g, b, k);
  return b;
}

// --- The cross reaction B + C = A + D -------------------------------------
//
// One implicit step linearised about the state before it is exact in every
// balance of the reaction and accurate while the step changes that state
// little. It fails where a step starts far from the state it ends in: on a
// new drop or at a square-wave pulse, B formed at the electrode meets C that
// the linearisation treats as an unlimited reservoir (its rate follows Co),
// and with a fast reaction the step consumes many times the C present
// (surface concentrations of -3.8 M in DC voltammetry with kf = 1e6). Such a
// step, recognised by a concentration below -kNegligible, is taken again by
// solving its nonlinear equations: a first solution from the transfer form
// (never negative, though not balanced between B and C), then Newton steps,
// each the linearised step about the latest solution, shortened where they
// would carry a concentration below zero (at most nine tenths of the way
// there). The result satisfies the same implicit equations as the
// linearised step, so the reaction's balances hold and its rate is limited
// by both B and C.

constexpr double kNegligible = 1e-9;     // normalised concentration below which a step is retaken
constexpr double kConverged = 1e-12;     // largest change of the last Newton step
constexpr int kCrossReactionSteps = 60;  // Newton steps at most

// The right-hand side of the linearised cross reaction: the state before the
// step plus the constant part of the linearisation.
void ShiftBySource(Run& g, const std::vector<SpeciesVector>& before) {
  const int n = g.boxes;
  for (int j = 0; j <= n + 1; ++j) g.shifted[j] = before[j];
  for (int j = 1; j <= n; ++j)
    for (int s = 0; s <= g.last; ++s) g.shifted[j][s] += g.source[j][s];
}

double Lowest(const Run& g, const std::vector<SpeciesVector>& c) {
  double lowest = 0.0;
  for (int j = 0; j <= g.boxes; ++j)
    for (int s = 0; s <= g.last; ++s) lowest = std::fmin(lowest, c[j][s]);
  return lowest;
}

// Solves the implicit step of the cross reaction from g.old into g.conc (see
// above); k holds the surface relations of the step's potential.
void SolveCrossReaction(Run& g, CoefficientSet& set, const Kinetics& k, SingularWatch& watch) {
  BlockSystem& sys = set.sys;
  Relinearise(g, set, g.old, CrossForm::Transfers);
  EliminateBlocks(sys, g.linkInverse, &watch);
  ReduceRightHandSides(sys, g.old, g.rhs);
  SolveSurface(sys, k.matrix, g.rhs, g.conc[0], &watch);
  BackSubstitute(sys, g.rhs, g.conc);
  for (int step = 0; step < kCrossReactionSteps; ++step) {
    Relinearise(g, set, g.conc);
    EliminateBlocks(sys, g.linkInverse, &watch);
    ShiftBySource(g, g.old);
    ReduceRightHandSides(sys, g.shifted, g.rhs);
    SolveSurface(sys, k.matrix, g.rhs, g.trial[0], &watch);
    BackSubstitute(sys, g.rhs, g.trial);
    double length = 1.0;
    for (int j = 0; j <= g.boxes; ++j)
      for (int s = 0; s <= g.last; ++s) {
        const double now = g.conc[j][s], next = Finite(g.trial[j][s]);
        if (next < 0.0 && now > 0.0) length = std::fmin(length, 0.9 * now / (now - next));
      }
    double change = 0.0;
    for (int j = 0; j <= g.boxes; ++j)
      for (int s = 0; s <= g.last; ++s) {
        const double now = g.conc[j][s];
        const double next = std::fmax(now + length * (g.trial[j][s] - now), 0.0);
        change = std::fmax(change, std::fabs(next - now));
        g.conc[j][s] = next;
      }
    if (change <= kConverged) break;
  }
}

// One sub-step at the applied potential e; current(r) receives the current of
// every electrode step after it. A pulse sub-step is taken as kPulseParts
// implicit steps of a kPulseParts-th of its length.
void SubStep(Run& g, double e, bool pulse, SpeciesVector& current, SingularWatch& watch) {
  CoefficientSet& set = pulse ? g.part : g.full;
  const int parts = pulse ? kPulseParts : 1;
  const bool secondOrder = IsSecondOrder(g.mech);
  Kinetics k;
  if (g.ru <= 0.0) SetKinetics(g, e, k);
  for (int i = 0; i < parts; ++i) {
    if (secondOrder) {
      Relinearise(g, set, g.conc);
      EliminateBlocks(set.sys, g.linkInverse, &watch);
    }
    const std::vector<SpeciesVector>* start = &g.conc;
    if (g.mech == 16) {
      std::copy(g.conc.begin(), g.conc.end(), g.old.begin());
      ShiftBySource(g, g.old);
      start = &g.shifted;
    }
    ReduceRightHandSides(set.sys, *start, g.rhs);
    if (g.ru > 0.0) OhmicPotential(g, set.sys, e, k, watch);
    SolveSurface(set.sys, k.matrix, g.rhs, g.conc[0], &watch);
    BackSubstitute(set.sys, g.rhs, g.conc);
    if (g.mech == 16 && Lowest(g, g.conc) < -kNegligible) SolveCrossReaction(g, set, k, watch);
    ++g.solves;
  }
  for (int s = 0; s <= g.last; ++s) Finite(g.conc[0][s]);
  Currents(g, k, g.conc[0], current);
}

// The data-point loop.
void Simulate(Run& g, const Table<double, 0, kMaxPoints>& eData, WorkTables& work, SingularWatch& watch) {
  const int K = g.subSteps;
  for (int p = 1; p <= g.nData; ++p) {
    const double e0 = eData(p);
    if (g.tech >= 2 && g.tech <= 4)  // a new drop
      for (auto& box : g.conc) box = g.c0;
    // Differential pulse: the pulse is reversed on the reverse sweeps.
    const bool reverse = (p > g.sweepPoints && p <= 2 * g.sweepPoints) || p > 3 * g.sweepPoints;
    const double pulseHeight = reverse ? -g.ePulse : g.ePulse;

    SpeciesVector current{}, before{};
    for (int k = 1; k <= K; ++k) {
      double e = e0;
      bool pulse = false;
      switch (g.tech) {
        case 3:
          e = k < K ? g.eStart : e0 + g.ePulse;
          pulse = k == K;
          break;
        case 4:
          e = k < K ? e0 : e0 + pulseHeight;
          pulse = k == K;
          break;
        case 5:
          e = k % 2 != 0 ? e0 - g.ePulse : e0 + g.ePulse;
          pulse = true;
          break;
        default:
          break;
      }
      SubStep(g, e, pulse, current, watch);
      if (k == K - 1) before = current;
    }

    // The point is complete: its currents and surface concentrations.
    for (const auto& box : g.conc)
      for (int s = 0; s <= g.last; ++s) Finite(box[s]);
    const bool difference = g.tech == 4 || g.tech == 5;
    for (int r = 1; r <= g.nHet; ++r)
      work.CurveWork(p, r) = difference ? Finite(current[r] - before[r]) : current[r];
    for (int s = 0; s <= g.last; ++s) work.SurfConc(p, s + 1) = Finite(g.conc[0][s] * g.cmax);
  }
}

}  // namespace

void DigitalSimulate(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                     WorkTables& work, Platform* ui) {
  DigitalSimulate(ps, ru, eData, work, ui, nullptr);
}

void DigitalSimulate(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                     WorkTables& work, Platform* ui, DigitalRunInfo* info) {
  Run g;
  SingularWatch watch(ui);
  try {
    ReadSelections(g, ps, ru);
    Prepare(g, ps, &watch);
    Simulate(g, eData, work, watch);
  } catch (const RuntimeError& e) {
    if (ui != nullptr) ui->Message(std::string(kPrefix) + e.Description() + kTail);
  } catch (const SingularStop&) {
    // The matrix routine has shown its own message.
  }
  if (info != nullptr) {
    info->boxes = g.boxes;
    info->subSteps = g.subSteps;
    info->solves = g.solves;
    info->dx = g.dx;
    info->dt = g.dt;
    info->cmax = g.cmax;
    info->dm = g.dm;
    info->volume = g.volume;
    info->conc = g.conc;
  }
}

}  // namespace zorvan
