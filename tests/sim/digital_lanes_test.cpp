// Runs side by side: every run the lanes take gives, to the last bit, the
// currents, surface concentrations and grid description of the same run of
// DigitalSimulate alone; runs they do not take, or that fail, are left for
// it.
#include "sim/digital_lanes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "digital_fixture.h"
#include "sim/mechanisms.h"

namespace zorvan {
namespace {

using digital_test::DefaultParameters;
using digital_test::DigitalRun;
using digital_test::SetProgram;

using Change = std::function<void(ParameterSet&)>;

struct Lanes {
  std::vector<std::unique_ptr<DigitalRun>> alone;       // each run by DigitalSimulate
  std::vector<std::unique_ptr<WorkTables>> sideBySide;  // the same runs' lanes
  std::vector<DigitalLane> lanes;
};

// The base run changed by each of changes, alone and side by side.
std::unique_ptr<Lanes> RunBoth(const ParameterSet& base, double cycles, const std::vector<Change>& changes) {
  auto out = std::make_unique<Lanes>();
  for (const Change& change : changes) {
    auto run = std::make_unique<DigitalRun>();
    run->ps = base;
    change(run->ps);
    SetProgram(run->ps, run->eData, cycles);
    digital_test::Simulate(*run);
    out->alone.push_back(std::move(run));
    out->sideBySide.push_back(std::make_unique<WorkTables>());
  }
  for (size_t k = 0; k < changes.size(); ++k) {
    DigitalLane lane;
    lane.ps = &out->alone[k]->ps;
    lane.eData = &out->alone[k]->eData;
    lane.work = out->sideBySide[k].get();
    out->lanes.push_back(lane);
  }
  DigitalSimulateLanes(out->lanes);
  return out;
}

// A lane taken holds exactly the run alone.
void ExpectSame(const Lanes& l, size_t k) {
  SCOPED_TRACE("lane " + std::to_string(k));
  const DigitalRun& run = *l.alone[k];
  ASSERT_TRUE(run.errors.empty()) << run.errors[0];
  ASSERT_TRUE(l.lanes[k].done);
  const WorkTables& lane = *l.sideBySide[k];
  const int n = run.NData();
  ASSERT_GT(n, 10);
  for (int p = 1; p <= n; ++p) {
    for (int r = 1; r <= AsInt(run.ps.NHet); ++r)
      ASSERT_EQ(lane.CurveWork.at(p, r), run.work->CurveWork.at(p, r)) << "point " << p << ", step " << r;
    for (int s = 1; s <= AsInt(run.ps.MechSpecies); ++s)
      ASSERT_EQ(lane.SurfConc.at(p, s), run.work->SurfConc.at(p, s)) << "point " << p << ", species " << s;
  }
  const DigitalRunInfo &a = l.lanes[k].info, &b = run.info;
  EXPECT_EQ(a.boxes, b.boxes);
  EXPECT_EQ(a.subSteps, b.subSteps);
  EXPECT_EQ(a.solves, b.solves);
  EXPECT_EQ(a.dx, b.dx);
  EXPECT_EQ(a.volume, b.volume);
  ASSERT_EQ(a.conc.size(), b.conc.size());
  for (size_t j = 0; j < a.conc.size(); ++j) EXPECT_EQ(a.conc[j], b.conc[j]) << "node " << j;
}

// The Jacobian's columns of a fit of E°', ks and α: each parameter up and
// down.
std::vector<Change> KineticColumns() {
  return {
      [](ParameterSet& ps) { ps.StdRate[1] = 0.0101; }, [](ParameterSet& ps) { ps.StdRate[1] = 0.0099; },
      [](ParameterSet& ps) { ps.Alpha[1] = 0.505; },    [](ParameterSet& ps) { ps.Alpha[1] = 0.495; },
      [](ParameterSet& ps) { ps.EFormal[1] = 0.001; },  [](ParameterSet& ps) { ps.EFormal[1] = -0.001; },
      [](ParameterSet& ps) { ps.CInit[1] = 1.01e-3; },
  };
}

TEST(DigitalLanes, EveryTechniqueAndElectrodeGivesTheRunsAlone) {
  struct Case {
    int technique, electrode;
    double cycles;
  };
  // Sweeps (one and two cycles), a new drop at every point, pulses in
  // parts, square-wave half-cycles; planar, spherical, cylindrical, thin
  // film and rotating disk.
  const Case kCases[] = {{1, 1, 1.0}, {1, 1, 2.0}, {2, 1, 0.5}, {3, 1, 0.5}, {4, 1, 0.5}, {5, 1, 0.5},
                         {1, 2, 1.0}, {1, 4, 1.0}, {1, 7, 1.0}, {1, 8, 0.5}, {4, 2, 0.5}, {4, 1, 2.0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE("technique " + std::to_string(c.technique) + ", electrode " + std::to_string(c.electrode));
    ParameterSet base = DefaultParameters(1, c.technique, c.electrode);
    base.StdRate[1] = 0.01;
    base.EFormal[1] = 0.0;
    if (c.technique == 1) digital_test::SetSweep(base, 0.3, -0.3, 0.005, 0.1);
    const auto l = RunBoth(base, c.cycles, KineticColumns());
    for (size_t k = 0; k < l->lanes.size(); ++k) {
      ExpectSame(*l, k);
      EXPECT_EQ(l->lanes[k].passLanes, 7);  // one pass, an odd number of lanes
    }
  }
}

TEST(DigitalLanes, EveryFirstOrderMechanismGivesTheRunsAlone) {
  for (int mech = 1; mech <= kMechanismCount; ++mech) {
    if (Mechanism(mech).SecondOrder()) continue;
    SCOPED_TRACE("mechanism " + std::to_string(mech));
    ParameterSet base = DefaultParameters(mech);
    digital_test::SetSweep(base, 0.3, -0.5, 0.01, 0.1);
    base.StdRate[1] = 0.01;
    // Columns that change the kinetics share a pass; those that change the
    // chemistry's rate constants (and so the boxes' systems) run in passes
    // of their own.
    std::vector<Change> changes = KineticColumns();
    changes.push_back([](ParameterSet& ps) { ps.ForwardRate[1] = 10.1; });
    changes.push_back([](ParameterSet& ps) { ps.BackwardRate[1] = 0.0101; });
    changes.push_back([](ParameterSet& ps) { ps.StdRate[2] = 2e3; });
    const auto l = RunBoth(base, 1.0, changes);
    for (size_t k = 0; k < l->lanes.size(); ++k) ExpectSame(*l, k);
    EXPECT_GE(l->lanes[0].passLanes, 7);
  }
}

TEST(DigitalLanes, RunsNotTakenOrFailingAreLeftForTheEngine) {
  ParameterSet base = DefaultParameters(1);
  digital_test::SetSweep(base, 0.3, -0.3, 0.005, 0.1);
  base.StdRate[1] = 0.01;
  const auto l = RunBoth(base, 1.0,
                         {
                             [](ParameterSet&) {},
                             [](ParameterSet& ps) { ps.Accuracy = 1; },        // a finer setting
                             [](ParameterSet& ps) { ps.StdRate[1] = 1e300; },  // overflows
                             [](ParameterSet& ps) { ps.Alpha[1] = 0.4; },
                         });
  ExpectSame(*l, 0);
  EXPECT_FALSE(l->lanes[1].done);
  EXPECT_FALSE(l->alone[2]->errors.empty());
  EXPECT_FALSE(l->lanes[2].done);
  ExpectSame(*l, 3);

  // An ohmic drop and a second-order mechanism are the engine's alone.
  EXPECT_FALSE(LanesTake(base, 10.0));
  EXPECT_TRUE(LanesTake(base, 0.0));
  for (int mech = 1; mech <= kMechanismCount; ++mech) {
    if (!Mechanism(mech).SecondOrder()) continue;
    EXPECT_FALSE(LanesTake(DefaultParameters(mech), 0.0)) << mech;
  }

  // A raised cancel flag takes none.
  std::atomic<bool> cancel{true};
  std::vector<DigitalLane> lanes = l->lanes;
  DigitalSimulateLanes(lanes, RunControl{nullptr, &cancel});
  for (const DigitalLane& lane : lanes) EXPECT_FALSE(lane.done);
}

}  // namespace
}  // namespace zorvan
