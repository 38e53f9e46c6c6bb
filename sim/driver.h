// The simulation driver: the potential program, the engine, the total
// current, the charging current, the extremes, the noise, and the conversion
// into the quantity shown on the Y axis. Pure computations on a parameter-set
// snapshot and the store's tables: they know nothing of windows, and a front
// end may run them on a worker thread over copies of its records.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/run_control.h"
#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/digital_engine.h"
#include "sim/scheme.h"

namespace zorvan {

// A potential program of the run's own, point by point (a measured curve's
// potentials, with whatever steps, sweeps and vertices the instrument ran),
// in place of the one the scan settings describe. turn is the number of
// points of the first sweep (the index of its vertex); turn = the size for a
// single sweep. The points are taken at the drop time of the loaded
// parameter set (TDrop, from its E step and scan rate).
struct OwnProgram {
  std::vector<double> potentials;
  int turn = 0;
};

// The own program of a measured curve's potentials e(1 .. n): its first
// sweep ends at the point farthest from e(1) (the first of equals), unless
// that is one of the last two points, which makes it a single sweep.
OwnProgram ProgramOfPotentials(const Table<double, 0, kMaxPoints>& e, int n);

// The median of |e(i + 1) - e(i)| over a curve's n points (0 for fewer than
// two), to 12 significant digits: the step of a measured curve, whose
// single steps are noisy.
double MedianStep(const Table<double, 0, kMaxPoints>& e, int n);

// Digital engine runs made elsewhere (a fit's runs taken side by side):
// Take gives the run of the catalogue mechanism's engine on these inputs as
// DigitalSimulateAtAccuracy(ps, ru, eData, work, estimate, info, control)
// leaves work, info and ps, and returns true; false leaves everything as it
// was for the engine to run.
class DigitalRunSource {
 public:
  virtual ~DigitalRunSource() = default;
  virtual bool Take(ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
                    bool estimate, DigitalRunInfo* info, const RunControl& control) = 0;
};

struct SimulationOptions {
  // A program of the run's own instead of the scan settings' (not owned;
  // nullptr: the scan settings' program). With it NData is its size,
  // SweepPoints its turn, ScanSign the direction of its first sweep, and
  // NCycles 1 when it turns, else 0.5.
  const OwnProgram* program = nullptr;
  // The digital engine's uncompensated resistance, ohm (0 or less: none).
  double ru = 0.0;
  // When not empty, the description of a failure to read ru: the digital
  // engine does not run and the failure is reported at its stage as the
  // engine's own ("CV Error: ..."); the run goes on with zero currents.
  std::string ruError;
  // Receives the message texts of failures after which the run goes on: the
  // engine's stop part-way ("CV Error: <description>! Please try again by
  // other initial values." or the singular-matrix message), with the points
  // computed before it. Without it they are dropped.
  std::function<void(const std::string& message)> report;
  // Progress and cancelling; a cancelled run raises RuntimeError(kCancelled).
  RunControl control;
  // When given, receives the digital engine's description of its grid.
  DigitalRunInfo* info = nullptr;
  // When given, the digital engine runs this scheme (sim/scheme_engine.h)
  // instead of the parameter set's mechanism: one current column, the
  // total, and the surface concentrations of its first four species.
  const CustomScheme* scheme = nullptr;
  // When given, asked first for every run of the catalogue mechanism's
  // digital engine (not owned).
  DigitalRunSource* digitalRuns = nullptr;
};

// What a potential program longer than the store raises: "Subscript out of
// range", for which the application adds what to do (kHint).
class ProgramTooLong : public RuntimeError {
 public:
  ProgramTooLong() : RuntimeError(err::kSubscript) {}
  static constexpr const char* kHint = " (more than 4000 points: use a larger E step)";
};

// Simulates one curve: SimulateCurve(ps, eData, work, options).
//
// Reads the loaded parameter set (ReadParameters has run) and writes what a
// run leaves behind: ScanSign,
// SweepPoints, NData, TotalColumn, FirstIndex and LastIndex of ps; the
// potential program eData(1 .. NData); the extremes of the total current
// before noise in work.currentMax / currentMin; work.CurveWork columns
// 1 .. TotalColumn (column 7 for the analytical mechanism 9) and
// work.SurfConc. It does not touch IData: ConvertToDisplayQuantity copies the
// result into the store.
//
// A program the store cannot hold (more than kMaxPoints points: ProgramTooLong),
// a zero temperature or an arithmetic failure of the analytical engine, the
// charging current or the noise raises RuntimeError (the application shows
// "<Analytical or Digital> simulation Error: <description>! Please try again
// by other initial values."). A program that is refused this way changes nothing; a
// failure after the program was built leaves the members written so far.
// The digital engine's own failures do not raise: they go to options.report
// and the run is completed with the points computed before them.
void SimulateCurve(ParameterSet& ps, Table<double, 0, kMaxPoints>& eData, WorkTables& work,
                   const SimulationOptions& options = {});

// The engines, the total, the charging current, the extremes and the noise
// over a program already in eData(1 .. NData), with NData, SweepPoints and
// ScanSign of ps set to it: the part of SimulateCurve after the program.
// Writes TotalColumn, FirstIndex and LastIndex of ps and the work
// tables as SimulateCurve does.
void RunProgram(ParameterSet& ps, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
                const SimulationOptions& options = {});

// The number of points a run of the loaded parameter set gives (its NData),
// without running it; raises as SimulateCurve does for a program it refuses.
int ProgramPointCount(const ParameterSet& ps);

// Converts the last simulated result (points FirstIndex .. LastIndex of
// work) into the quantity named as in the Y list of the plot options:
// "current I" (the total column into the current slot), "resistance R" or
// "conductance Cond" of the cell with electrode distance `distance` (cm,
// only for these two), "surface concentration C" (each species into slots
// 1 .. MechSpecies); any other name changes nothing. Returns the number of
// curves the store then holds (TargetCurve, MechSpecies, or CurveCount as
// it was). Raises RuntimeError on an arithmetic failure.
int ConvertToDisplayQuantity(const ParameterSet& ps, CurveStore& cs, const WorkTables& work,
                             std::string_view quantity, double distance);

}  // namespace zorvan
