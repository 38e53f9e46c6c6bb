// The digital engine's internal state and the parts of a run, one source
// file per concern: the grid and its coefficients (digital_engine_grid.cpp),
// the electrode kinetics and surface relations (digital_engine_kinetics.cpp),
// the homogeneous chemistry (digital_engine_chemistry.cpp), the ohmic drop
// (digital_engine_ohmic.cpp) and the step driver (digital_engine.cpp).
//
// Species are counted from 0 inside the engine (A = 0 .. D = 3), boxes from 1
// (node 0 is the electrode surface, node N + 1 the bulk). Concentrations are
// normalised by Cmax, the largest initial concentration.
#pragma once

#include <array>
#include <vector>

#include "numerics/block_solver.h"
#include "numerics/diagonal_sweep.h"
#include "numerics/sparse_block_solver.h"
#include "params/core.h"
#include "params/parameter_set.h"
#include "sim/digital_engine.h"
#include "sim/electrodes.h"
#include "sim/mechanisms.h"
#include "sim/techniques.h"

namespace zorvan::digital {

constexpr int A = kSpeciesA, B = kSpeciesB, C = kSpeciesC, D = kSpeciesD;

// Raises the run-time error of an inversion that did not succeed.
inline void Require(MatrixStatus status) {
  switch (status) {
    case MatrixStatus::kRegular:
      return;
    case MatrixStatus::kSingular:
      throw SingularMatrixError();
    case MatrixStatus::kDivisionByZero:
      throw RuntimeError(err::kDivisionByZero);
    case MatrixStatus::kOverflow:
      throw RuntimeError(err::kOverflow);
  }
}

// The box coefficients and homogeneous terms of one time-step length: the
// full sub-step, or the part of a pulse sub-step (kPulseParts of them).
struct CoefficientSet {
  BlockSystem sys;
  std::vector<SmallMatrix> base;     // blocks before the concentration-dependent entries
  std::array<double, 3> kf{}, kb{};  // dimensionless homogeneous rate constants, h = 1, 2
  bool used = false;
  // A finer setting's second-order steps keep the reduction of sys over
  // several steps: the blocks it was formed from, and whether sys.inverse
  // and sys.surface still hold it.
  std::vector<SmallMatrix> factored;
  bool factorKept = false;
  bool refresh = false;  // form it again at the next step
  // The coupling of its reduction folded per box (FoldCouplings), for the
  // finer settings' second-order steps.
  std::vector<BlockFold> fold;
  // A finer setting's first-order steps whose blocks are diagonal: the
  // folded sweeps (FoldDiagonal), which also form the backward difference
  // formula's right-hand side as they go.
  DiagonalSweep diagonal;
  bool diagonalSweep = false;
};

// The electrode kinetics at one potential: Butler-Volmer rate constants of
// every electrode step and M_kin. M_kin starts as M_link; SetKinetics
// rewrites only the entries of the kinetic rows, which are the same for
// every potential.
struct Kinetics {
  std::array<double, 4> kf{}, kb{};
  SmallMatrix matrix{};
};

struct Run {
  // Selections and copies of the parameter set.
  const MechanismInfo* mechanism = nullptr;  // the catalogue entry
  const TechniqueInfo* technique = nullptr;  // the technique's entry
  const ElectrodeInfo* geometry = nullptr;   // the electrode's entry
  bool secondOrder = false;                  // its blocks follow the concentrations
  bool cross = false;                        // its reaction is B + C = A + D
  bool dimerisation = false;                 // its reaction is 2X = Y
  // Its reaction 2X = Y and an electrode step between X and Y make more of
  // both than they use (Y -> 2X in solution, each X back to Y at the
  // electrode): the run stops once a point's current passes currentLimit.
  bool autocatalytic = false;
  // A finer setting's dimerisation or dissociation (X = Y + pD): its steps
  // that outpace the reaction are solved (SettleStep).
  bool settleSteps = false;
  double currentLimit = 0;
  double kfTyped = 0, kbTyped = 0;  // the first homogeneous step's rate constants as typed
  int mech = 0, tech = 0, electrode = 0, species = 0, last = 0, nHet = 0, nHom = 0;
  int nData = 0, sweepPoints = 0;
  bool twoCycles = false;  // a classic program of two cycles
  double ru = 0, frt = 0, eStart = 0, ePulse = 0, pCoef = 0;
  SpeciesVector c0{}, dcoef{}, rho{};
  std::array<double, 4> ks{}, alpha{}, nElec{}, eFormal{};
  std::array<std::array<int, 2>, 4> pair{};
  std::array<int, 4> kineticRow{};  // the surface row of electrode step r = 1 .. NHet

  // Grid and scales. A finer accuracy setting (acc) ramps a linear sweep's
  // potential over the sub-steps of a point and takes every sub-step in
  // parts.
  int accuracy = 0;  // 3: an explicit grid
  AccuracyGrid acc{};
  bool ramp = false;
  int subSteps = 0, boxes = 0, stepParts = 1, pulseParts = kPulseParts;
  int pointStride = 1;  // a linear sweep's points per group of sub-steps
  double cmax = 0, dmax = 0, dm = 0, dt = 0, dx = 0, delta = 0, q = 0;
  std::vector<double> volume;
  // The node centres in first-box widths (node 0 the surface; the classic
  // grid may hold no centre for its last box and the bulk node), the
  // electrode's radius in first-box widths and the geometry family (1
  // planar, 2 cylindrical, 3 spherical).
  std::vector<double> centre;
  double radius = 0;
  int family = 1;

  SmallMatrix link{}, linkInverse{};
  CoefficientSet full, part;
  // Second-order steps (BDF2) of a finer setting: the blocks of 2/3 of each
  // step length; the state before the last step and the step set it was
  // taken with (none after a new drop); a step's right-hand side and the
  // extrapolated state.
  bool bdf2 = false;
  CoefficientSet fullBdf, partBdf;
  std::vector<SpeciesVector> history, combo, predicted;
  const CoefficientSet* historySet = nullptr;
  // Third-order steps (BDF3, order 3): the blocks of 6/11 of each step
  // length, the state two steps back, and how many steps of the history
  // set are held (1: the last, 2: the last two).
  bool bdf3 = false;
  CoefficientSet fullBdf3, partBdf3;
  std::vector<SpeciesVector> history2;
  int depth = 0;
  double stepPotential = 0;  // the applied potential of the last sub-step
  std::vector<SpeciesVector> conc, rhs;
  // The cross reaction's work arrays: the state before the step, the
  // constant part of its linearisation, the right-hand side with it, and a
  // trial solution.
  std::vector<SpeciesVector> old, source, shifted, trial;
  long solves = 0, retaken = 0;
  // Second-order steps solved in parts (SolveInParts): the blocks of a part,
  // the set and halving they were scaled from, the state at the start of
  // the step, the parts solved and the largest residual of a step solved
  // again (StepResidual).
  CoefficientSet split;
  const CoefficientSet* splitFrom = nullptr;
  int splitLevel = 0;
  std::vector<SpeciesVector> start;
  // The active-set solve's residuals and the coupling coefficients it puts
  // back.
  std::vector<SpeciesVector> raw, keptLower, keptUpper;
  long parts = 0;
  double worstResidual = 0;
  // A finer setting's second-order steps solved with a kept reduction (see
  // SolveWithKeptReduction): whether they are, the array the iterates
  // alternate with g.conc, the blocks' departure from the kept ones, and
  // the reductions formed.
  bool keepReduction = false;
  std::vector<SpeciesVector> iterate;
  std::vector<SmallMatrix> departure;
  long reductions = 0;
  // The entries the blocks of those steps can hold (closed under the
  // reduction), and whether each step forms its own reduction over them
  // rather than iterate with a kept one.
  BlockPattern pattern = 0;
  bool direct = false;

  // The surface relations of the last potential (kept across sub-steps at
  // the same potential), and for mechanisms whose blocks do not follow the
  // concentrations the surface operator of that potential and coefficient
  // set.
  Kinetics kinetics;
  double kineticsAt = 0;
  bool kineticsKept = false;
  SmallMatrix surfaceOperator{};
  const CoefficientSet* operatorSet = nullptr;
};

inline double Member(const Num& x) { return x.v; }

// --- Grid and coefficients (digital_engine_grid.cpp) ----------------------

// Reads the selections and the electrode-step constants of the parameter set.
// A grid given overrides the accuracy setting of ps.
void ReadSelections(Run& g, const ParameterSet& ps, double ru, const AccuracyGrid* grid = nullptr);
// Normalisation, grid, coefficients, blocks and surface relation matrices,
// and the initial solution.
void Prepare(Run& g, const ParameterSet& ps);

// --- Bounded electrodes (digital_engine_electrodes.cpp) -------------------

// The grid of the thin film or the rotating disk: box boundaries x and
// centres c in first-box widths, whether the last box ends at a wall, and
// the convective coefficient |v_x| dt / dx at every box centre.
struct BoxGrid {
  int boxes = 0;
  bool wall = false;
  std::vector<double> x, c, convection;
};
// For electrodes 7 and 8 replaces the classic grid (reaching `reach` cm):
// sets g.dx and g.dm for the grid's first box and returns true; false keeps
// the classic grid (other electrodes, or a film thicker than the reach).
bool BoundedGrid(Run& g, const ParameterSet& ps, double reach, BoxGrid& grid);
// Adds the convective term of box j, for a time step `scale` times g.dt, to
// one species' coupling coefficients towards the electrode and the bulk.
void AddConvection(const BoxGrid& grid, int j, double scale, double& lower, double& upper);

// --- Electrode kinetics and surface relations (digital_engine_kinetics.cpp)

// M_kin and the rate constants at electrode potential e; k.matrix must hold
// M_link or an earlier M_kin of the run.
void SetKinetics(const Run& g, double e, Kinetics& k);
// Current of every electrode step for the surface concentrations c0; returns
// the total.
double Currents(const Run& g, const Kinetics& k, const SpeciesVector& c0, SpeciesVector& current);

// --- Homogeneous chemistry (digital_engine_chemistry.cpp) -----------------

// Adds the homogeneous terms that do not depend on the concentrations to the
// block m of one box, with the dimensionless rate constants of set.
void AddFirstOrderTerms(const Run& g, const CoefficientSet& set, SmallMatrix& m);

// The concentration-dependent entries of the second-order steps, linearised
// about the concentrations `point`. Classic is the engine's semi-implicit
// step (Newton's linearisation for the cross reaction, the rate written with
// the other factors at `point` for the others); Newton is the linearisation
// of the rate about `point`, whose constant part goes to g.source; Transfers
// is the cross reaction's never-negative starting point.
enum class Linearisation { Classic, Newton, Transfers };
void Relinearise(Run& g, CoefficientSet& set, const std::vector<SpeciesVector>& point,
                 Linearisation form = Linearisation::Classic);

// A second-order step that leaves a normalised concentration below
// -kNegligible is solved again.
inline constexpr double kNegligible = 1e-9;
// The right-hand side of a Newton step into g.shifted: the state before the
// step plus the constant part of the linearisation.
void ShiftBySource(Run& g, const std::vector<SpeciesVector>& before);
// The lowest concentration of nodes 0 .. N (0 when none is negative).
double Lowest(const Run& g, const std::vector<SpeciesVector>& c);
// The largest residual of the implicit equations of a second-order step
// from g.old at the concentrations c (nodes 0 .. N + 1), every equation's
// residual divided by 1 plus the sum of its terms' magnitudes; rewrites the
// blocks of set and g.source. k holds the surface relations of the step.
// raw, when given, receives every box equation's residual itself.
double StepResidual(Run& g, CoefficientSet& set, const Kinetics& k, const std::vector<SpeciesVector>& c,
                    std::vector<SpeciesVector>* raw = nullptr);
// The residual below which a second-order step's equations hold.
inline constexpr double kResidualTolerance = 1e-9;
// Solves the implicit step of a second-order mechanism from g.old into
// g.conc by damped Newton steps, never below zero; k holds the surface
// relations of the step's potential. True when the iteration settled and
// the step's equations hold there (StepResidual, into *residual when
// given).
bool SolveByNewton(Run& g, CoefficientSet& set, const Kinetics& k, double* residual = nullptr);
// Solves the same step from the concentrations in g.conc by semismooth
// Newton steps with an active set of concentrations held at zero; true
// when every equation holds and no concentration is below -kNegligible.
bool SolveByActiveSet(Run& g, CoefficientSet& set, const Kinetics& k, double* residual = nullptr);
// Solves the same step as consecutive implicit steps of a half, a quarter,
// ... of its length, down to 1 / 2^kMostHalvings (each by SolveByActiveSet
// from the state before it), into g.conc; false when a part of the
// shortest length has no solution. g.old is as before.
inline constexpr int kMostHalvings = 12;
// The step just taken with the blocks of set (or, fromHistory, a
// second-order backward difference step whose backward Euler blocks are
// set, from g.history) left a concentration below -kNegligible: solves it
// again from g.old (SolveByNewton, SolveByActiveSet, SolveInParts), and
// stops the run with RunDiscarded, naming the reaction and its rate
// constants, where no non-negative solution exists. e is the applied
// potential.
void SolveAgain(Run& g, CoefficientSet& set, bool fromHistory, const Kinetics& k, double e);
// A finer setting linearises a dimerisation 2X = Y about the step's
// extrapolated state (Relinearise). Where the step is longer than the
// reaction's relaxation time at the largest concentration of X
// (2 kf X dt > Cmax) that linearisation no longer follows the reaction:
// the step just taken with the blocks of `use` is then solved by Newton
// steps (from g.old) until its equations hold, and where they do not
// settle taken again as SolveAgain takes a negative one (set the step's
// backward Euler blocks).
// Returns the lowest concentration of the step's result (as Lowest).
double SettleStep(Run& g, CoefficientSet& use, CoefficientSet& set, const Kinetics& k, double e);
// Stops a run whose chemistry makes more material at the electrode than it
// uses (g.autocatalytic) at a point whose current, at applied potential e,
// lies past g.currentLimit: RunDiscarded naming the reaction, its rate
// constants and the loop.
[[noreturn]] void StopRunaway(const Run& g, double e, double current);
bool SolveInParts(Run& g, CoefficientSet& set, const Kinetics& k);

// Solves the linearised step whose blocks Relinearise wrote into set.sys
// (right-hand side `start`, linearised about `point`) into g.conc with the
// reduction kept from an earlier step (the blocks linearised in Newton's
// form when newton, whose constant part g.source the direct solve adds):
// iterates
//   J C' = start - (B - J) C
// from C = point, J the kept blocks and B the step's own, until the
// residual bound |B - J| |C' - C| is below the Newton tolerance, and forms
// the reduction again where the blocks moved too far from it or the
// iteration does not settle. e is the applied potential (for the ohmic
// drop); k holds the surface relations of the step. With g.direct every
// step forms its own reduction over g.pattern instead, and `start` is not
// shifted by the linearisation's source (the solve adds it).
void SolveWithKeptReduction(Run& g, CoefficientSet& set, const std::vector<SpeciesVector>& start,
                            const std::vector<SpeciesVector>& point, double e, Kinetics& k, bool newton);

// --- Ohmic drop (digital_engine_ohmic.cpp) --------------------------------

// The electrode potential of an implicit step with an uncompensated
// resistance, the reduced right-hand sides being in g.rhs; leaves k at the
// returned potential.
double OhmicPotential(Run& g, const BlockSystem& sys, double e, Kinetics& k);
// The potentials [lowest, highest] at which every rate constant of the
// electrode steps stays finite.
void RateLimits(const Run& g, double& lowest, double& highest);

}  // namespace zorvan::digital
