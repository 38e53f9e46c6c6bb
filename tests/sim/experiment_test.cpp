// The experiment as a value: the classic potential program and its times,
// the derived drop and pulse times, the electrode catalogue's geometry, and a
// simulation of a typed experiment against the closed form of a reversible
// sweep.
#include "sim/experiment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "params/core.h"
#include "params/parameter_set.h"
#include "sim/driver.h"
#include "sim/simulation.h"

namespace zorvan {
namespace {

constexpr double kTempK = 298.14;

// Mechanism 1 (A + e = B, reversible) at a 1 cm2 planar electrode: 1 mM of
// A, D = 1e-5 cm2/s, E0' = 0.1 V, a sweep from 0.3 V to -0.3 V.
Experiment ReversibleSweep(Simulator simulator) {
  Experiment x;
  x.technique = Technique::LinearSweep;
  x.simulator = simulator;
  x.mechanism = 1;
  x.electrode.kind = Electrode::Planar;
  x.electrode.area = 1.0;
  x.species[0] = {1e-5, 1e-3, 100};
  x.species[1] = {1e-5, 0.0, 200};
  x.reactions[0] = {1e4, 0.5, 1, 0.1};
  x.conditions.temperature = kTempK;
  x.settings.eStart = 0.3;
  x.settings.eEnd = -0.3;
  x.settings.eStep = 0.001;
  x.settings.scanRate = 0.1;
  x.settings.cycles = 0.5;
  return x;
}

struct ProgramCase {
  double eStart, eEnd, eStep;
  double cycles;
  int sweepPoints, points;
  double scanSign;
};

TEST(ClassicProgram, PointsTurnsAndTimes) {
  const ProgramCase cases[] = {
      {0.0, -0.3, 0.005, 0.5, 61, 61, -1},  {0.0, -0.3, 0.005, 1, 61, 122, -1},
      {0.0, -0.3, 0.005, 2, 61, 244, -1},   {-0.2, 0.3, 0.005, 0.5, 101, 101, +1},
      {0.0, -0.3125, 0.125, 0.5, 3, 3, -1},  // 2.5 steps: halves go to the even neighbour
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.eStart) + " -> " + std::to_string(c.eEnd) + " x" +
                 std::to_string(c.cycles));
    ProgramSettings s;
    s.eStart = c.eStart;
    s.eEnd = c.eEnd;
    s.eStep = c.eStep;
    s.scanRate = 0.01;
    s.cycles = c.cycles;
    const PotentialProgram p = ClassicProgram(Technique::LinearSweep, s);
    ASSERT_EQ(p.size(), c.points);
    EXPECT_EQ(p.sweepPoints, c.sweepPoints);
    EXPECT_EQ(p.scanSign, c.scanSign);
    const double td = c.eStep / 0.01;
    for (int i = 0; i < p.size(); ++i) {
      const ProgramPoint& pt = p.points[static_cast<size_t>(i)];
      // Sweep k (from 0) runs forwards when even: point i lies j steps from
      // the sweep's start.
      const int sweep = i / c.sweepPoints, j = i % c.sweepPoints;
      const int fromStart = sweep % 2 == 0 ? j : c.sweepPoints - 1 - j;
      EXPECT_NEAR(pt.potential, c.eStart + c.scanSign * c.eStep * fromStart, 1e-12) << i;
      EXPECT_EQ(pt.reverse, sweep % 2 == 1) << i;
      EXPECT_NEAR(pt.time, td * (i + 1), 1e-9) << i;
      EXPECT_EQ(pt.rule, Sampling::SweepPoint);
    }
  }
}

TEST(ClassicProgram, EachTechniqueSamplesByItsRuleAndClock) {
  ProgramSettings s;
  s.eStart = 0.0;
  s.eEnd = -0.1;
  s.eStep = 0.005;
  s.scanRate = 0.01;  // td 0.5 s
  s.pulseTime = 0.05;
  s.frequency = 25;  // tp 0.02 s, one point per 0.04 s
  const struct {
    Technique t;
    Sampling rule;
    double period;
  } cases[] = {
      {Technique::LinearSweep, Sampling::SweepPoint, 0.5},
      {Technique::DcVoltammetry, Sampling::DropEnd, 0.5},
      {Technique::NormalPulse, Sampling::PulseEnd, 0.5},
      {Technique::DifferentialPulse, Sampling::PulseDifference, 0.5},
      {Technique::SquareWave, Sampling::HalfCycles, 0.04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TechniqueEntry(c.t).code);
    const PotentialProgram p = ClassicProgram(c.t, s);
    ASSERT_EQ(p.size(), 21);
    EXPECT_EQ(p.points[3].rule, c.rule);
    EXPECT_NEAR(p.points[20].time, 21 * c.period, 1e-12);
  }
}

TEST(ClassicProgram, RefusesWhatNoRunCanHold) {
  ProgramSettings s;
  s.eStart = 0.3;
  s.eEnd = -0.3;
  s.eStep = 0.0;
  EXPECT_THROW(ClassicProgram(Technique::LinearSweep, s), RuntimeError);  // division by zero
  s.eStep = 0.0001;                                                       // 6001 points
  EXPECT_THROW(ClassicProgram(Technique::LinearSweep, s), ProgramTooLong);
  s.eStep = 0.00015;  // 4001 points
  EXPECT_THROW(ClassicProgram(Technique::LinearSweep, s), ProgramTooLong);
  s.eStep = 0.0006;  // 1001 points: two cycles are 4004
  s.cycles = 2;
  EXPECT_THROW(ClassicProgram(Technique::LinearSweep, s), ProgramTooLong);
}

TEST(DerivedTimes, DropAndPulseTimes) {
  ProgramSettings s;
  s.eStep = 0.005;
  s.scanRate = 0.01;
  s.pulseTime = 0.07;
  s.frequency = 10;
  EXPECT_EQ(DropTime(s), 0.5);  // not 0.49999999999999994, the bare quotient
  EXPECT_EQ(PulseTime(Technique::NormalPulse, s), 0.07);
  EXPECT_EQ(PulseTime(Technique::SquareWave, s), 0.05);
  s.scanRate = 0.0;
  s.frequency = 0.0;
  EXPECT_EQ(DropTime(s), 0.0);  // no quotient: no drop time (a run refuses the rate)
  EXPECT_EQ(PulseTime(Technique::SquareWave, s), 0.0);
  s.scanRate = 1e-308;
  s.eStep = 1e10;
  EXPECT_EQ(DropTime(s), 0.0);  // past the double range
}

TEST(ElectrodeCatalogue, AreasAndVolumesFromTheDimensions) {
  const double r = 0.1, l = 0.5, pi = 3.141592654;
  const struct {
    Electrode e;
    double area, volume;  // for a typed area of 2 cm2
  } cases[] = {
      {Electrode::Planar, 2.0, 2.0 * l},
      {Electrode::Spherical, 4 * pi * r * r, 4 * pi * r * r * r / 3},
      {Electrode::Hemispherical, 2 * pi * r * r, 2 * pi * r * r * r / 3},
      {Electrode::Microdisc, pi * r * r, pi * r * r * l},
      {Electrode::Cylindrical, pi * r * r + 2 * pi * r * l, pi * r * r * l},
      {Electrode::Hemicylindrical, pi * r * r / 2 + pi * r * l, pi * r * r * l / 2},
      {Electrode::ThinFilm, 2.0, 2.0 * l},
      {Electrode::RotatingDisk, pi * r * r, pi * r * r * l},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ElectrodeEntry(c.e).caption);
    ElectrodeSetup e;
    e.kind = c.e;
    e.area = 2.0;
    e.radius = r;
    e.length = l;
    EXPECT_NEAR(ElectrodeArea(e), c.area, 1e-12);
    EXPECT_NEAR(ElectrodeVolume(e), c.volume, 1e-12);
    EXPECT_EQ(ElectrodeEntry(c.e).AreaTyped(), c.e == Electrode::Planar || c.e == Electrode::ThinFilm);
  }
}

// The reversible sweep: Ip = 0.4463 n F A C sqrt(n F v D / RT) at
// Ep = E0' - 1.109 RT/nF (reduction positive).
TEST(SimulateExperiment, ReversibleSweepPeakOfBothSimulators) {
  const double frt = kFaraday / (kGasConst * kTempK);
  const double ip = 0.4463 * kFaraday * 1.0 * 1e-6 * std::sqrt(frt * 0.1 * 1e-5);
  const double ep = 0.1 - 1.109 / frt;
  for (Simulator sim : {Simulator::Analytical, Simulator::Digital}) {
    SCOPED_TRACE(sim == Simulator::Digital ? "digital" : "analytical");
    const Experiment x = ReversibleSweep(sim);
    const SimulationResult r = Simulate(x);
    ASSERT_EQ(r.size(), 601);
    ASSERT_EQ(r.current.size(), 601u);
    EXPECT_TRUE(r.diagnostics.messages.empty());
    const auto peak = std::max_element(r.current.begin(), r.current.end());
    const size_t at = static_cast<size_t>(peak - r.current.begin());
    EXPECT_NEAR(*peak / ip, 1.0, 0.01);
    EXPECT_NEAR(r.potentials[at], ep, 0.0015);
    EXPECT_EQ(r.currentMax, *peak);
    // The program's clock: 1 mV at 0.1 V/s is 10 ms a point.
    EXPECT_NEAR(r.times[at], 0.01 * static_cast<double>(at + 1), 1e-12);
    ASSERT_EQ(r.display.size(), 1u);
    EXPECT_EQ(r.display[0], r.current);
  }
}

TEST(SimulateExperiment, ChargingNoiseAndSurfaceConcentrations) {
  Experiment x = ReversibleSweep(Simulator::Analytical);
  x.settings.eStep = 0.005;
  const SimulationResult plain = Simulate(x);
  // Cdl A v on a reductive sweep: a constant cathodic (positive) shift.
  x.conditions.cdl = 2e-5;
  const SimulationResult charged = Simulate(x);
  for (size_t i = 0; i < plain.current.size(); ++i)
    EXPECT_NEAR(charged.current[i] - plain.current[i], 2e-5 * 1.0 * 0.1, 1e-16) << i;
  // Noise, unless the run is a fit's evaluation.
  x.conditions.cdl = 0.0;
  x.conditions.noisePct = 5;
  EXPECT_NE(Simulate(x).current, plain.current);
  SimulateOptions quiet;
  quiet.withoutNoise = true;
  EXPECT_EQ(Simulate(x, quiet).current, plain.current);
  // Surface concentrations of a reversible couple follow Nernst: A + B stays
  // at the bulk sum for equal D.
  x.simulator = Simulator::Digital;
  x.conditions.noisePct = 0;
  SimulateOptions surface;
  surface.quantity = DisplayQuantity::SurfaceConcentration;
  const SimulationResult s = Simulate(x, surface);
  ASSERT_EQ(s.display.size(), 2u);
  for (size_t i = 0; i < s.potentials.size(); ++i)
    EXPECT_NEAR(s.display[0][i] + s.display[1][i], 1e-3, 2e-6) << i;
}

TEST(SimulateExperiment, OwnProgramIsRunAsGiven) {
  Experiment x = ReversibleSweep(Simulator::Digital);
  x.settings.eStep = 0.005;
  const SimulationResult classic = Simulate(x);
  // The same potentials as a program of its own give the same curve; a
  // shorter program gives its first points.
  PotentialProgram own = classic.program;
  x.program = own;
  EXPECT_EQ(Simulate(x).current, classic.current);
  own.points.resize(40);
  own.sweepPoints = 40;
  x.program = own;
  const SimulationResult part = Simulate(x);
  ASSERT_EQ(part.size(), 40);
  EXPECT_EQ(std::vector<double>(classic.current.begin(), classic.current.begin() + 40), part.current);
}

// A measured sweep's potentials jitter about a program sampled at even
// times. Either simulator keeps the program's clock, so the peak stays the
// closed form's: the analytical semi-derivative does not take its time step
// from the first two potentials (here 1.4 mV apart on a 1 mV sweep, the
// others within 0.03 mV of theirs).
TEST(SimulateExperiment, JitteredOwnProgramKeepsTheClock) {
  const double frt = kFaraday / (kGasConst * kTempK);
  const double ip = 0.4463 * kFaraday * 1.0 * 1e-6 * std::sqrt(frt * 0.1 * 1e-5);
  for (Simulator sim : {Simulator::Analytical, Simulator::Digital}) {
    SCOPED_TRACE(sim == Simulator::Digital ? "digital" : "analytical");
    Experiment x = ReversibleSweep(sim);
    PotentialProgram own = Simulate(x).program;
    for (size_t i = 0; i < own.points.size(); ++i)
      own.points[i].potential += i == 1 ? -4e-4 : 3e-5 * std::sin(1.7 * static_cast<double>(i));
    x.program = own;
    const SimulationResult r = Simulate(x);
    EXPECT_NEAR(*std::max_element(r.current.begin(), r.current.end()) / ip, 1.0, 0.01);
  }
}

// A measured cyclic differential pulse program whose way back is longer than
// its way out: every point after the turn has the reversed pulse. With a new
// drop at every point, the way back is a single sweep of the reversed pulse.
TEST(SimulateExperiment, LongWayBackOfAnOwnPulseProgramKeepsTheReversedPulse) {
  for (Simulator sim : {Simulator::Analytical, Simulator::Digital}) {
    SCOPED_TRACE(sim == Simulator::Digital ? "digital" : "analytical");
    Experiment x = ReversibleSweep(sim);
    x.technique = Technique::DifferentialPulse;
    x.settings.eStep = 0.005;
    x.settings.pulseTime = 0.05;
    x.settings.eStart = 0.195;
    x.settings.eEnd = -0.1;
    x.settings.pulseHeight = -0.05;
    const SimulationResult back = Simulate(x);
    ASSERT_EQ(back.size(), 60);
    x.settings.pulseHeight = 0.05;
    x.settings.eStart = 0.3;
    x.settings.eEnd = 0.2;
    PotentialProgram own = Simulate(x).program;
    ASSERT_EQ(own.sweepPoints, 21);
    for (const ProgramPoint& p : back.program.points) own.points.push_back(p);
    x.program = own;
    const SimulationResult r = Simulate(x);
    ASSERT_EQ(r.size(), 81);
    const double peak =
        std::fabs(*std::max_element(back.current.begin(), back.current.end(),
                                    [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
    ASSERT_GT(peak, 1e-6);
    for (size_t i = 0; i < back.current.size(); ++i)
      EXPECT_NEAR(r.current[21 + i], back.current[i], 1e-12 * peak) << i;
  }
}

TEST(SimulateExperiment, ParameterSetBridgeKeepsEveryValue) {
  Experiment x = ReversibleSweep(Simulator::Digital);
  x.mechanism = 13;
  x.technique = Technique::DifferentialPulse;
  x.electrode = {Electrode::Cylindrical, 1.5, 0.02, 0.3, 0.011, AngularVelocity(120)};
  for (int k = 0; k < 4; ++k) x.species[static_cast<size_t>(k)] = {1e-5 * (k + 1), 1e-3 / (k + 1), 10.0 * k};
  for (int r = 0; r < 3; ++r) {
    x.reactions[static_cast<size_t>(r)] = {10.0 + r, 0.4 + 0.1 * r, 1.0 + r, -0.1 * r};
    x.homogeneous[static_cast<size_t>(r)] = {5.0 + r, 0.5 + r, 10.0 / (0.5 + r), 1.0 + r};
  }
  x.conditions = {310.0, 2e-5, 50.0, 3.0, 1, 0.1, 120.0};
  x.settings = {0.2, -0.4, 0.002, 0.05, 0.03, 10.0, -0.025, 1.0};
  ParameterSet ps;
  LoadExperiment(x, ps);
  EXPECT_EQ(ps.TDrop, 0.04);
  EXPECT_EQ(ps.NHet, Mechanism(13).nHet);
  const Experiment back = ExperimentOf(ps, 50.0);
  EXPECT_EQ(back.mechanism, 13);
  EXPECT_EQ(back.technique, x.technique);
  EXPECT_EQ(back.electrode.kind, x.electrode.kind);
  EXPECT_EQ(back.electrode.radius, 0.02);
  EXPECT_EQ(back.electrode.omega, x.electrode.omega);
  EXPECT_EQ(back.electrode.area, ElectrodeArea(x.electrode));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(back.species[static_cast<size_t>(k)].diffusion, x.species[static_cast<size_t>(k)].diffusion);
    EXPECT_EQ(back.species[static_cast<size_t>(k)].concentration,
              x.species[static_cast<size_t>(k)].concentration);
    EXPECT_EQ(back.species[static_cast<size_t>(k)].conductivity,
              x.species[static_cast<size_t>(k)].conductivity);
  }
  for (int r = 0; r < 3; ++r) {
    const auto& a = back.reactions[static_cast<size_t>(r)];
    const auto& b = x.reactions[static_cast<size_t>(r)];
    EXPECT_TRUE(a.ks == b.ks && a.alpha == b.alpha && a.electrons == b.electrons && a.eFormal == b.eFormal)
        << r;
    const auto& h = back.homogeneous[static_cast<size_t>(r)];
    const auto& g = x.homogeneous[static_cast<size_t>(r)];
    EXPECT_TRUE(h.kf == g.kf && h.kb == g.kb && h.keq == g.keq && h.p == g.p) << r;
  }
  EXPECT_EQ(back.conditions.temperature, 310.0);
  EXPECT_EQ(back.conditions.cdl, 2e-5);
  EXPECT_EQ(back.conditions.ru, 50.0);
  EXPECT_EQ(back.conditions.noisePct, 3.0);
  EXPECT_EQ(back.conditions.accuracy, 1);
  EXPECT_EQ(back.settings.eStart, 0.2);
  EXPECT_EQ(back.settings.eEnd, -0.4);
  EXPECT_EQ(back.settings.eStep, 0.002);
  EXPECT_EQ(back.settings.scanRate, 0.05);
  EXPECT_EQ(back.settings.pulseTime, 0.03);
  EXPECT_EQ(back.settings.pulseHeight, -0.025);
  EXPECT_EQ(back.settings.cycles, 1.0);
}

}  // namespace
}  // namespace zorvan
