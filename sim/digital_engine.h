// The digital simulation engine: an implicit finite-difference simulation of
// diffusion, homogeneous chemistry and Butler-Volmer electron transfer on an
// exponentially expanding grid, for every technique, mechanism and electrode.
#pragma once

#include <vector>

#include "numerics/block_solver.h"
#include "numerics/run_control.h"
#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/profiles.h"

namespace zorvan {

// The run stopped at a singular matrix. The program shows
// kSingularMatrixMessage for it as it stands, without the prefix and tail of
// the other run-time errors.
class SingularMatrixError : public RuntimeError {
 public:
  SingularMatrixError() : RuntimeError(kSingularMatrixMessage) {}
};

// The grid of a run as it stood at its end, for tests and benchmarks.
struct DigitalRunInfo {
  int boxes = 0;     // N
  int subSteps = 0;  // K, sub-steps per data point
  long solves = 0;   // implicit steps taken (pulse sub-steps count each of their parts)
  long retaken = 0;  // second-order steps solved again by Newton steps
  long parts = 0;    // parts of the steps solved again that were taken in parts
  // The largest residual of the implicit equations of a step solved again
  // (each equation's residual over 1 plus the sum of its terms' magnitudes,
  // normalised concentrations).
  double worstResidual = 0;
  long reductions = 0;  // reductions formed for finer second-order steps kept over several
  double dx = 0;        // first box width, cm
  double dt = 0;        // time step, s
  double cmax = 0;      // normalising concentration, mol/L
  double dm = 0;        // model diffusion coefficient
  // Box volumes in units of the first box width (the spherical and
  // cylindrical families without their 4 pi / 2 pi and the electrode's own
  // scale; the finer settings' sphere r_j^2 w_j, the amounts its scheme
  // conserves), index 1 .. N, and the normalised concentrations C(s, j),
  // j = 0 .. N + 1.
  std::vector<double> volume;
  std::vector<SpeciesVector> conc;
};

// Simulates the potential program eData(1 .. NData) of the parameter set with
// the uncompensated resistance ru (ohm; 0 or less applies no correction).
// Writes work.CurveWork(p, r), r = 1 .. NHet (A, reduction positive) and
// work.SurfConc(p, k), k = 1 .. MechSpecies (mol/L), for every point. A
// run-time error ends the run with RuntimeError (SingularMatrixError for a
// singular matrix): the points finished before it keep their values, the
// others are not touched. info, when given, describes the run's grid as it
// stood at the end, also after an error. control hears of each finished point
// and stops the run at its cancel flag (RuntimeError(kCancelled)). capture,
// when given, receives the concentration profiles of the points it asks for
// (and with capture->only set, the run ends after that point). The microdisc
// in a finer accuracy setting runs the two-dimensional disc (UsesDiscModel in
// sim/disc_engine.h).
void DigitalSimulate(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                     WorkTables& work, DigitalRunInfo* info = nullptr, const RunControl& control = {},
                     ProfileCapture* capture = nullptr);

// The pre-equilibrated start of the dissociation C = A + pD that the engine
// keeps at equilibrium: the amount x of C that dissociates (negative when A
// associates) so that A = a + x, C = c - x, with B = b and D = d unchanged,
// satisfy the engine's rate law kf C = kb A (D / Cmax)^p, keq = kf / kb, Cmax
// being the largest of the four (the engine's second-order terms take
// concentrations divided by Cmax). RuntimeError when the concentrations or
// keq hold no such equilibrium (negative, or no A and C at all).
double DissociationEquilibriumShift(double a, double b, double c, double d, double keq, double p);

// Implicit steps into which every sampled pulse sub-step is divided.
inline constexpr int kPulseParts = 20;

// How the finer accuracy settings refine the classic grid: box widths grow
// by e^beta instead of e, the first box is boxRefine times narrower (also
// that of the thin film and the rotating disk, whose expansion is divided by
// it), every sub-step is taken as stepParts implicit steps (a linear sweep's
// point as that many sub-steps along the ramp) and a pulse sub-step as
// pulseParts. An implicit step that follows one of the same length at the
// same potential (or on the ramp) is a second-order backward difference
// step; the first after a new drop or a potential step is backward Euler.
// A linear sweep may take its points in groups of pointStride, the ramp of
// a group following the program's potentials in stepParts sub-steps (the
// coarser time step of a run that estimates another's error).
struct AccuracyGrid {
  double beta = 1.0;
  double boxRefine = 1.0;
  int stepParts = 1;
  int pulseParts = kPulseParts;
  int pointStride = 1;
  // The highest order of the backward difference steps (2 or 3): a grid of
  // order 3 takes a step that follows two of the same length by the
  // third-order formula (mechanisms whose chemistry is first order; the
  // second-order ones stay at 2).
  int order = 2;
  // Second-order chemistry: keep the reduction of the step's system over
  // the steps whose blocks stay close to it, iterating each step to the
  // Newton tolerance (false forms it at every step).
  bool keepReduction = true;
  // Second-order chemistry: form every step's reduction over the entries its
  // blocks can hold, without pivot exchanges where the pivots allow
  // (numerics/sparse_block_solver.h); takes precedence over keepReduction.
  bool sparseReduction = true;
};
// The refinement of accuracy setting `level` (0 classic, 1 fine, 2 very
// fine).
AccuracyGrid AccuracyFor(int level);
// The same on an explicit grid of the finer kind (the accuracy target's
// choice and the runs that estimate a run's error), whatever ps.Accuracy
// says. A grid whose pointStride is above 1 writes only every
// pointStride-th point of a linear sweep (the others keep their values).
void DigitalSimulateOnGrid(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                           WorkTables& work, const AccuracyGrid& grid, DigitalRunInfo* info = nullptr,
                           const RunControl& control = {}, ProfileCapture* capture = nullptr);
// The most boxes a run may use (the box count grows with the logarithm of the
// first homogeneous rate constant).
inline constexpr int kMaxBoxes = 700;
// The most sub-steps per data point.
inline constexpr int kMaxSubSteps = 32767;

}  // namespace zorvan
