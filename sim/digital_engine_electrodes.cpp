// The thin film and the rotating disk: electrodes whose diffusion space is
// bounded, by a wall or by convection, and so needs a grid of its own.
//
// Thin film: the solution fills a layer of thickness L against the
// electrode, closed by a wall that nothing crosses. The boxes fill [0, L]
// exactly and the last one exchanges nothing with the bulk node. A layer
// thicker than the classic grid's reach is semi-infinite for the whole
// experiment and keeps the classic grid.
//
// Rotating disk: steady laminar flow towards the disk carries the bulk to
// within the diffusion layer delta = 1.61 D^(1/3) nu^(1/6) omega^(-1/2); along
// the axis the convective diffusion equation is
//   dC/dt = D d2C/dx2 - v_x dC/dx,   v_x = -0.51023 omega^(3/2) nu^(-1/2) x^2.
// The grid reaches six diffusion layers of the most mobile species, beyond
// which the solution is bulk, with boxes a fortieth of the thinnest layer
// (or finer when the time step asks for it) growing by e^0.1. The finer
// accuracy settings divide the first box and beta of both grids by the
// setting's box refinement. The
// convective term is a central difference over the neighbouring nodes, which
// adds nothing to the diagonal; where a node's share of it would exceed its
// diffusive coupling towards the electrode (wide outer boxes), it is taken
// upwind instead, so that no coefficient turns negative.
#include <cmath>
#include <cstddef>
#include <vector>

#include "sim/digital_engine_run.h"

namespace zorvan::digital {

namespace {

constexpr double kFilmBoxes = 16.0;        // boxes across a thin layer at least
constexpr double kLayerBoxes = 40.0;       // first boxes per diffusion layer at the disk
constexpr double kLayersReached = 6.0;     // diffusion layers the disk's grid spans
constexpr double kBoundedExpansion = 0.1;  // beta of the bounded grids
constexpr double kVelocity = 0.51023;      // v_x = -0.51023 omega^1.5 nu^-0.5 x^2

// Boundaries x_1 .. x_{n+1} and centres c_1 .. c_{n+1} of boxes growing by
// e^beta, in first-box widths, until x reaches `end` (first-box widths): the
// last box ends exactly there, merged with the one before when it would be
// less than half a regular box.
int ExpandingBoxes(double beta, double end, std::vector<double>& x, std::vector<double>& c) {
  const double grow = std::expm1(beta);
  auto boundary = [&](int i) { return std::expm1(beta * (i - 1)) / grow; };
  int n = 1;
  while (boundary(n + 1) < end) {
    ++n;
    if (n > kMaxBoxes - 2) throw RuntimeError(err::kSubscript);
  }
  if (n > 1 && end - boundary(n) < 0.5 * (boundary(n) - boundary(n - 1))) --n;
  x.assign(static_cast<size_t>(n) + 3, 0.0);
  c.assign(static_cast<size_t>(n) + 3, 0.0);
  for (int i = 1; i <= n; ++i) {
    x[i] = boundary(i);
    c[i] = std::expm1(beta * (i - 0.5)) / grow;
  }
  x[n + 1] = end;
  c[n] = 0.5 * (x[n] + x[n + 1]);
  c[n + 1] = x[n + 1] + 0.5 * (x[n + 1] - x[n]);  // beyond the last face, unused by a wall
  return n;
}

}  // namespace

bool BoundedGrid(Run& g, const ParameterSet& ps, double reach, BoxGrid& grid) {
  if (g.geometry->bounded == Boundary::ClosedLayer) {
    const double length = Member(ps.Length);
    if (!(length > 0.0)) throw RuntimeError(err::kInvalidCall);  // no layer to hold the solution
    if (length >= reach) return false;                           // semi-infinite for the whole run
    const double first = std::fmin(g.dx, length / (kFilmBoxes * g.acc.boxRefine));
    g.dm = Div(g.dmax * g.dt, first * first);
    g.dx = first;
    grid.boxes = ExpandingBoxes(kBoundedExpansion / g.acc.boxRefine, Div(length, first), grid.x, grid.c);
    grid.wall = true;
    grid.convection.assign(static_cast<size_t>(grid.boxes) + 2, 0.0);
    return true;
  }
  if (g.geometry->bounded == Boundary::Convective) {
    const double omega = Member(ps.Omega), nu = Member(ps.Viscosity);
    if (!(omega > 0.0) || !(nu > 0.0)) throw RuntimeError(err::kInvalidCall);  // no flow
    double dmin = g.dcoef[0];
    for (int s = 1; s < g.species; ++s) dmin = std::fmin(dmin, g.dcoef[s]);
    if (!(dmin > 0.0)) throw RuntimeError(err::kInvalidCall);
    auto layer = [&](double d) {
      return Finite(1.61 * std::cbrt(d) * std::pow(nu, 1.0 / 6.0) / Sqrt(omega));
    };
    const double first = std::fmin(g.dx, layer(dmin) / (kLayerBoxes * g.acc.boxRefine));
    g.dm = Div(g.dmax * g.dt, first * first);
    g.dx = first;
    grid.boxes = ExpandingBoxes(kBoundedExpansion / g.acc.boxRefine,
                                Div(kLayersReached * layer(g.dmax), first), grid.x, grid.c);
    grid.wall = false;
    // |v_x| dt / dx at the centre of every box, in first-box widths: the
    // velocity at distance c dx is 0.51023 omega^1.5 nu^-0.5 (c dx)^2.
    const double scale = Finite(kVelocity * std::pow(omega, 1.5) / Sqrt(nu) * first * g.dt);
    grid.convection.assign(static_cast<size_t>(grid.boxes) + 2, 0.0);
    for (int j = 1; j <= grid.boxes; ++j) grid.convection[j] = Finite(scale * grid.c[j] * grid.c[j]);
    return true;
  }
  return false;
}

void AddConvection(const BoxGrid& grid, int j, double scale, double& lower, double& upper) {
  const double flow = grid.convection[static_cast<size_t>(j)] * scale;
  if (flow == 0.0) return;
  const double below = j == 1 ? 0.0 : grid.c[j - 1];
  const double central = flow / (grid.c[j + 1] - below);
  if (central <= lower) {
    lower -= central;
    upper += central;
  } else {
    upper += flow / (grid.c[j + 1] - grid.c[j]);  // upwind: the bulk side feeds the box
  }
}

}  // namespace zorvan::digital
