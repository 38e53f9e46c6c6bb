// One experiment as the core simulates it: a typed, read-only description of
// the technique, the electrode with its dimensions, the mechanism from the
// catalogue with its per-species and per-reaction values, the conditions and
// the potential program as data. Built once per command by the application
// (or by a script, a fit, a test); everything the physics derives from it
// (drop and pulse times, areas and volumes, F/RT) is derived here.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "sim/electrodes.h"
#include "sim/mechanisms.h"
#include "sim/scheme.h"
#include "sim/techniques.h"

namespace zorvan {

// Which simulator runs the experiment.
enum class Simulator { Analytical, Digital };

// Values of species A .. D (index 0 .. 3).
struct SpeciesValues {
  double diffusion = 0.0;      // D, cm^2/s
  double concentration = 0.0;  // initial concentration at the start of the program, mol/L
  double conductivity = 0.0;   // molar conductivity, S cm^2/mol (for the resistance display)
};

// Values of electrode reaction 1 .. 3 (index 0 .. 2).
struct ElectrodeReactionValues {
  double ks = 0.0;         // standard rate constant, cm/s
  double alpha = 0.0;      // transfer coefficient
  double electrons = 0.0;  // n
  double eFormal = 0.0;    // E0', V
};

// Values of homogeneous reaction 1 .. 3 (index 0 .. 2).
struct HomogeneousValues {
  double kf = 0.0;   // forward rate constant (unit by the reaction's order)
  double kb = 0.0;   // backward rate constant
  double keq = 0.0;  // equilibrium constant as the dialog shows it (kf / kb)
  double p = 0.0;    // stoichiometric coefficient p of C = A + pD
};

// The electrode and its dimensions; which of them are used is said by the
// electrode catalogue (sim/electrodes.h).
struct ElectrodeSetup {
  Electrode kind = Electrode::Planar;
  double area = 0.0;       // the typed area, cm^2 (planar, thin film); the others derive theirs
  double radius = 0.0;     // cm
  double length = 0.0;     // cylinder length or film thickness, cm
  double viscosity = 0.0;  // kinematic viscosity, cm^2/s (rotating disk)
  double omega = 0.0;      // angular velocity, rad/s (rotating disk; see AngularVelocity)
};

// The accuracy setting that meets a relative tolerance (sim/accuracy_target.h).
inline constexpr int kAccuracyTarget = 3;

struct Conditions {
  double temperature = 298.14;  // K
  double cdl = 0.0;             // double-layer capacitance, F/cm^2
  double ru = 0.0;              // uncompensated resistance, ohm (digital simulator; 0: none)
  double noisePct = 0.0;        // noise, % of the largest current
  int accuracy = 0;             // the digital grid: 0 classic, 1 fine, 2 very fine, 3 a target
  double accuracyTarget = 0.0;  // the target's relative tolerance (accuracy 3)
  double supportConc = 0.0;     // supporting electrolyte, mol/L
  double supportCond = 0.0;     // its molar conductivity
};

// The classic settings of a potential program, as the experimental dialog
// states them.
struct ProgramSettings {
  double eStart = 0.0, eEnd = 0.0;  // V
  double eStep = 0.0;               // magnitude, V
  double scanRate = 0.0;            // magnitude, V/s (the sweeping techniques)
  double pulseTime = 0.0;           // s (normal and differential pulse)
  double frequency = 0.0;           // Hz (square wave: the pulse time is 0.5 / f)
  double pulseHeight = 0.0;         // E pulse, V
  double cycles = 0.5;              // 0.5 a single sweep, 1 one cycle, 2 two cycles
};

// One sampled point of a potential program: its potential, the time at which
// it is sampled from the start of the program, and how it is sampled.
struct ProgramPoint {
  double potential = 0.0;  // V: the base potential of the point
  double time = 0.0;       // s
  Sampling rule = Sampling::SweepPoint;
  bool reverse = false;  // on a reverse sweep (a differential pulse is reversed there)
};

// The potential program as data: the sampled points in order, with the
// length of one sweep (the points before the first turn; the whole program
// for a single sweep) and the direction of the first sweep.
struct PotentialProgram {
  std::vector<ProgramPoint> points;
  int sweepPoints = 0;
  double scanSign = -1.0;  // +1 when the first sweep goes towards positive potentials

  int size() const { return static_cast<int>(points.size()); }
};

// The pre-treatment step that collects species A into the electrode as B
// (the experimental dialog's preconcentration frame).
struct PreconcentrationStep {
  double transportConst = 0;  // P const
  double stirRpm = 0;         // stirring rate, revolutions per minute
  double time = 0;            // s
  double potential = 0;       // V
};

// The solution the program starts from, before the electrode has touched
// it: the typed (bulk) concentrations and the pre-treatments that turn them
// into the initial ones (DeriveInitialState, sim/pre_equilibrium.h).
struct BulkSolution {
  std::array<double, 4> concentration{};  // C of A .. D, mol/L
  bool preEquilibrium = false;            // equilibrated at E start
  // A collected into the electrode as B (species B's initial concentration).
  std::optional<PreconcentrationStep> preconcentration;
};

struct Experiment {
  Technique technique = Technique::LinearSweep;
  Simulator simulator = Simulator::Digital;
  int mechanism = 1;  // 1 .. kMechanismCount (sim/mechanisms.h)
  ElectrodeSetup electrode;
  std::array<SpeciesValues, 4> species{};
  std::array<ElectrodeReactionValues, 3> reactions{};
  std::array<HomogeneousValues, 3> homogeneous{};
  Conditions conditions;
  ProgramSettings settings;
  // A program of its own (a measured curve's potentials); without it the
  // classic program of the settings is run. The engines step at the drop or
  // pulse time of the settings, so its points should be evenly spaced.
  std::optional<PotentialProgram> program;
  // A reaction scheme of the user's own (sim/scheme.h): when given, the
  // digital engine runs it instead of the catalogue mechanism, whose
  // species and reaction values it does not read.
  std::optional<CustomScheme> scheme;
  // The bulk solution the initial concentrations and the equilibrium
  // constants are derived from; without it the species' concentrations and
  // the reactions' keq are taken as they are.
  std::optional<BulkSolution> bulk;
};

// --- What follows from the typed values -----------------------------------

// F/RT, 1/V; RuntimeError("Division by zero") at an absolute temperature of 0.
double FaradayOverRT(double temperatureK);

// The drop time E step / v of the sweeping techniques, as the program has
// always taken it: the quotient of the magnitudes to 15 significant digits;
// 0 when there is no such quotient (a rate of 0, a result past the double
// range).
double DropTime(const ProgramSettings& s);
// The same, with nothing where there is no such quotient (for the dialog's
// field, which is then empty).
std::optional<double> DropTimeIfAny(const ProgramSettings& s);
// The square wave's pulse time 0.5 / f to 15 significant digits; nothing
// without such a quotient.
std::optional<double> SquareWavePulseTime(double frequency);
// The pulse time: typed for the pulse techniques, 0.5 / f to 15 significant
// digits for the square wave (0 without such a quotient); for the other
// techniques the typed pulse time, which they do not use.
double PulseTime(Technique t, const ProgramSettings& s);
// The electrode's area: derived from the dimensions where the catalogue says
// so (unchecked: a huge radius gives an infinity), else the typed one.
double ElectrodeArea(const ElectrodeSetup& e);
// The electrode's volume from its dimensions (for preconcentration).
double ElectrodeVolume(const ElectrodeSetup& e);
// The angular velocity of a rotation rate in revolutions per minute, rad/s
// (rpm pi / 30, as the dialog's rotation rate is taken).
double AngularVelocity(double rpm);
// The rotation rate of the rotating disk in revolutions per minute.
double RotationRpm(const ElectrodeSetup& e);

// The classic program of the settings: one sweep from E start towards E end
// in steps of E step (round(|E end - E start| / E step) + 1 points); a cycle
// adds the reverse sweep, which repeats the switching potential; two cycles
// repeat the first. Point p (from 0) is sampled at (p + 1) times the drop
// time (pulse time for the square wave, two half-cycles per point). Raises
// ProgramTooLong (sim/driver.h) past kMaxPoints points and RuntimeError on
// an arithmetic failure (E step 0: "Division by zero").
PotentialProgram ClassicProgram(Technique t, const ProgramSettings& s);

// The program the experiment runs: its own, or the classic one.
PotentialProgram ProgramOf(const Experiment& x);

}  // namespace zorvan
