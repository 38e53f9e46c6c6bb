/*
 * Translates between experiment values and the parameter set the engines read, and runs a
 * simulation through that bridge. A run lays out the potential program, loads the experiment into
 * a fresh parameter set and hands both, with the work tables, to SimulateCurve. The point count
 * and column layout are then read back from the parameter set, so the tables can be unpacked only
 * after that call. The parameter set and the work tables count from 1, while the experiment's and
 * result's arrays count from 0, which is why the copying loops shift by one.
 */
#include "sim/simulation.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "params/core.h"
#include "sim/digital_engine.h"
#include "sim/driver.h"

namespace zorvan {

// Any nonzero DigitalSim selects the digital simulator. The program and the scheme of the
// experiment are not filled in, and ru comes from the caller.
Experiment ExperimentOf(const ParameterSet& ps, double ru) {
  Experiment x;
  x.technique = static_cast<Technique>(AsInt(ps.Technique));
  x.simulator = ps.DigitalSim != 0.0 ? Simulator::Digital : Simulator::Analytical;
  x.mechanism = AsInt(ps.Mechanism);
  ElectrodeSetup& e = x.electrode;
  e.kind = static_cast<Electrode>(AsInt(ps.Electrode));
  e.area = ps.Area;
  e.radius = ps.Radius;
  e.length = ps.Length;
  e.viscosity = ps.Viscosity;
  e.omega = ps.Omega;
  for (int k = 1; k <= 4; ++k) {
    SpeciesValues& s = x.species[static_cast<size_t>(k - 1)];
    s.diffusion = ps.DCoef(k);
    s.concentration = ps.CInit(k);
    s.conductivity = ps.SpeciesCond(k);
  }
  for (int r = 1; r <= 3; ++r) {
    ElectrodeReactionValues& v = x.reactions[static_cast<size_t>(r - 1)];
    v.ks = ps.StdRate(r);
    v.alpha = ps.Alpha(r);
    v.electrons = ps.NElec(r);
    v.eFormal = ps.EFormal(r);
    HomogeneousValues& h = x.homogeneous[static_cast<size_t>(r - 1)];
    h.kf = ps.ForwardRate(r);
    h.kb = ps.BackwardRate(r);
    h.keq = ps.EquilConst(r);
    h.p = ps.PCoef(r);
  }
  Conditions& c = x.conditions;
  c.temperature = ps.TempK;
  c.cdl = ps.Cdl;
  c.ru = ru;
  c.noisePct = ps.NoisePct;
  c.accuracy = AsInt(ps.Accuracy);
  c.accuracyTarget = ps.AccuracyTarget;
  c.supportConc = ps.SupportConc;
  c.supportCond = ps.SupportCond;
  ProgramSettings& s = x.settings;
  s.eStart = ps.EStart;
  s.eEnd = ps.EEnd;
  s.eStep = ps.EStep;
  s.scanRate = ps.ScanRate;
  s.pulseTime = ps.TPulse;
  // The pulse time is taken as half a period: 0.05 s gives 0.5 / 0.05 = 10 Hz. A zero pulse time
  // gives frequency 0 instead of a division by zero.
  s.frequency = ps.TPulse != 0.0 ? 0.5 / ps.TPulse : 0.0;
  s.pulseHeight = ps.EPulse;
  s.cycles = ps.NCycles;
  return x;
}

// Fields not assigned here keep what ps held before. The uncompensated resistance, an own program
// and a scheme have no place in ps, so Simulate passes them to the driver separately.
void LoadExperiment(const Experiment& x, ParameterSet& ps) {
  ps.Technique = static_cast<int>(x.technique);
  ps.DigitalSim = x.simulator == Simulator::Digital ? 1 : 0;
  ps.Mechanism = x.mechanism;
  // Gets nothing but ps, so Mechanism must already be stored.
  LoadMechanismCounts(ps);
  const ElectrodeSetup& e = x.electrode;
  ps.Electrode = static_cast<int>(e.kind);
  ps.Radius = e.radius;
  ps.Length = e.length;
  ps.Viscosity = e.viscosity;
  ps.Omega = e.omega;
  ps.Area = ElectrodeArea(e);
  const double volume = ElectrodeVolume(e);
  // A volume that is not finite is not stored; ps then keeps its earlier value.
  if (std::isfinite(volume)) ps.ElectrodeVolume = volume;
  for (int k = 1; k <= 4; ++k) {
    const SpeciesValues& s = x.species[static_cast<size_t>(k - 1)];
    ps.DCoef(k) = s.diffusion;
    ps.CInit(k) = s.concentration;
    ps.SpeciesCond(k) = s.conductivity;
  }
  for (int r = 1; r <= 3; ++r) {
    const ElectrodeReactionValues& v = x.reactions[static_cast<size_t>(r - 1)];
    ps.StdRate(r) = v.ks;
    ps.Alpha(r) = v.alpha;
    ps.NElec(r) = v.electrons;
    ps.EFormal(r) = v.eFormal;
    const HomogeneousValues& h = x.homogeneous[static_cast<size_t>(r - 1)];
    ps.ForwardRate(r) = h.kf;
    ps.BackwardRate(r) = h.kb;
    ps.EquilConst(r) = h.keq;
    ps.PCoef(r) = h.p;
  }
  const Conditions& c = x.conditions;
  ps.TempK = c.temperature;
  ps.Cdl = c.cdl;
  ps.NoisePct = c.noisePct;
  ps.Accuracy = c.accuracy;
  ps.AccuracyTarget = c.accuracyTarget;
  ps.SupportConc = c.supportConc;
  ps.SupportCond = c.supportCond;
  const ProgramSettings& s = x.settings;
  ps.EStart = s.eStart;
  ps.EEnd = s.eEnd;
  ps.EStep = s.eStep;
  ps.ScanRate = s.scanRate;
  ps.EPulse = s.pulseHeight;
  ps.NCycles = s.cycles;
  ps.TDrop = DropTime(s);
  ps.TPulse = PulseTime(x.technique, s);
  // Technique 3 on electrode 2 gives 32. For a digital run the code is left as it was.
  if (x.simulator == Simulator::Analytical) ps.CaseCode = ps.Technique * 10.0 + ps.Electrode;
  ps.FRT = FaradayOverRT(c.temperature);
  // Taken from the FRT just stored, so the two lines cannot be swapped.
  ps.RTF = Div(1.0, ps.FRT);
}

// The turn is a 1-based point number. With potentials 0, 0.1, 0.2, 0.1, turn 3 and period 0.5, the
// scan sign is 1 because 0.2 > 0, the times run from 0.5 to 2.0, and only point 4 is marked
// reverse. A turn outside 1 .. n leaves the scan sign at its default, which also keeps an empty
// list from being indexed.
PotentialProgram ProgramOfOwn(const OwnProgram& own, Technique t, double period) {
  PotentialProgram program;
  const int n = static_cast<int>(own.potentials.size());
  program.sweepPoints = own.turn;
  if (own.turn >= 1 && own.turn <= n)
    program.scanSign = own.potentials[static_cast<size_t>(own.turn - 1)] > own.potentials[0] ? 1.0 : -1.0;
  // A technique number without a table entry is sampled as a plain sweep point.
  const Sampling rule = IsTechnique(static_cast<int>(t)) ? TechniqueEntry(t).sampling : Sampling::SweepPoint;
  program.points.resize(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    ProgramPoint& point = program.points[static_cast<size_t>(i - 1)];
    point.potential = own.potentials[static_cast<size_t>(i - 1)];
    point.time = period * i;
    point.rule = rule;
    point.reverse = i > own.turn;
  }
  return program;
}

SimulationResult Simulate(const Experiment& x, const SimulateOptions& options) {
  auto work = std::make_unique<WorkTables>();
  return Simulate(x, options, *work);
}

SimulationResult Simulate(const Experiment& x, const SimulateOptions& options, WorkTables& work) {
  SimulationResult result;
  result.experiment = x;
  result.quantity = options.quantity;
  // F/RT first: a zero absolute temperature is refused before the program.
  FaradayOverRT(x.conditions.temperature);
  result.program = ProgramOf(x);
  const PotentialProgram& program = result.program;

  auto ps = std::make_unique<ParameterSet>();
  LoadExperiment(x, *ps);
  // Set after LoadExperiment; this flag is how withoutNoise reaches the driver.
  ps->FitActive = options.withoutNoise ? 1.0 : 0.0;
  auto eData = std::make_unique<Table<double, 0, kMaxPoints>>();

  SimulationOptions run;
  // A program of the experiment's own runs point by point; the classic one
  // is built from the settings as the driver always has.
  OwnProgram own;
  if (x.program) {
    own.potentials.reserve(program.points.size());
    for (const ProgramPoint& point : program.points) own.potentials.push_back(point.potential);
    own.turn = program.sweepPoints;
    // Only a pointer is handed over, so own is declared outside this block to outlive
    // SimulateCurve.
    run.program = &own;
  }
  run.ru = x.conditions.ru;
  run.control = options.control;
  run.ruError = options.engineRefusal;
  run.digitalRuns = options.digitalRuns;
  // Each message is recorded before it is passed on, and the caller hears it even if the run later
  // raises and the result is lost.
  run.report = [&result, &options](const std::string& message) {
    result.diagnostics.messages.push_back(message);
    if (options.report) options.report(message);
  };
  DigitalRunInfo info;
  // An analytical run gets no info, so the counts copied below stay at their initial values.
  if (x.simulator == Simulator::Digital) run.info = &info;
  if (x.scheme) run.scheme = &*x.scheme;
  SimulateCurve(*ps, *eData, work, run);
  result.diagnostics.retaken = info.retaken;
  result.diagnostics.boxes = info.boxes;
  result.diagnostics.subSteps = info.subSteps;
  result.diagnostics.estimatedError = ps->EstimatedError.set ? ps->EstimatedError.v : -1.0;

  const int n = AsInt(ps->NData);
  const int tc = AsInt(ps->TotalColumn);
  // The total sits in the column after the reaction currents: with TotalColumn 3, columns 1 and 2
  // are reactions and column 3 is the total.
  const int nHet = tc - 1;
  // The surface table is read for at most four species, so a scheme with six reports its first
  // four. An unknown mechanism number gives no concentration curves.
  const int species = x.scheme ? std::min(x.scheme->scheme.Species(), 4)
                               : (IsMechanism(x.mechanism) ? Mechanism(x.mechanism).species : 0);
  const auto& w = work.CurveWork;
  const auto& surf = work.SurfConc;
  result.potentials.resize(static_cast<size_t>(n));
  result.times.resize(static_cast<size_t>(n));
  result.current.resize(static_cast<size_t>(n));
  result.reactionCurrents.assign(static_cast<size_t>(nHet), std::vector<double>(static_cast<size_t>(n)));
  result.surfaceConcentrations.assign(static_cast<size_t>(species),
                                      std::vector<double>(static_cast<size_t>(n)));
  for (int p = 1; p <= n; ++p) {
    const size_t i = static_cast<size_t>(p - 1);
    result.potentials[i] = (*eData)(p);
    // A point beyond the program's end gets time 0 rather than reading past it.
    result.times[i] = i < program.points.size() ? program.points[i].time : 0.0;
    result.current[i] = w(p, tc);
    for (int r = 1; r <= nHet; ++r) result.reactionCurrents[static_cast<size_t>(r - 1)][i] = w(p, r);
    for (int k = 1; k <= species; ++k)
      result.surfaceConcentrations[static_cast<size_t>(k - 1)][i] = surf(p, k);
  }
  result.currentMax = work.currentMax;
  result.currentMin = work.currentMin;

  // The display quantity, as the plot options convert it.
  switch (options.quantity) {
    case DisplayQuantity::Current:
      result.display = {result.current};
      break;
    case DisplayQuantity::Resistance:
    // The conductivity is rebuilt at each point from the supporting electrolyte plus each species'
    // surface concentration times its SpeciesCond. With distance 2, area 0.5 and kappa 0.1, the
    // resistance is (2 / 0.5) / 0.1 = 40 and the conductance (0.5 / 2) * 0.1 = 0.025, its
    // reciprocal. An arithmetic failure here raises, so no result is returned although the curve
    // is already in work.
    case DisplayQuantity::Conductance: {
      const bool resistance = options.quantity == DisplayQuantity::Resistance;
      const double l = options.distance;
      std::vector<double> y(static_cast<size_t>(n));
      for (int p = 1; p <= n; ++p) {
        double kappa = ps->SupportConc * ps->SupportCond;
        for (int k = 1; k <= species; ++k) kappa += surf(p, k) * ps->SpeciesCond(k);
        kappa = Finite(kappa);
        y[static_cast<size_t>(p - 1)] =
            resistance ? Div(Div(l, ps->Area), kappa) : Finite(Div(ps->Area, l) * kappa);
      }
      result.display = {std::move(y)};
      break;
    }
    case DisplayQuantity::SurfaceConcentration:
      // The check runs on a copy; surfaceConcentrations itself keeps the values as read from the
      // table.
      result.display = result.surfaceConcentrations;
      for (auto& column : result.display)
        for (double& c : column) c = Finite(c);
      break;
  }
  return result;
}

}  // namespace zorvan
