// A fit's trial: the experiment with the varied values, and what follows
// from them derived afresh.
#include <gtest/gtest.h>

#include "fit/fit_model.h"
#include "sim/pre_equilibrium.h"

namespace zorvan {
namespace {

// Mechanism 5 (A + e = B, B = C) pre-equilibrated at E start 0.2 V.
Experiment Start() {
  Experiment x;
  x.mechanism = 5;
  x.settings.eStart = 0.2;
  x.reactions[0] = {1e-2, 0.5, 1, 0.15};
  x.homogeneous[0] = {10, 1, 0, 1};
  BulkSolution bulk;
  bulk.concentration = {1e-3, 0, 0, 0};
  bulk.preEquilibrium = true;
  x.bulk = bulk;
  DeriveInitialState(x);
  return x;
}

TEST(FitTrial, RederivesWhatFollowsFromTheVariedValues) {
  const Experiment base = Start();
  struct Case {
    const char* what;
    int slot;
    double value;
    void (*set)(Experiment&, double);
  };
  const Case cases[] = {
      {"E0'(1)", FitSlot(FitParam::EFormal, 1), 0.18,
       [](Experiment& x, double v) { x.reactions[0].eFormal = v; }},
      {"kf(1)", FitSlot(FitParam::ForwardRate, 1), 40,
       [](Experiment& x, double v) { x.homogeneous[0].kf = v; }},
      {"kb(1)", FitSlot(FitParam::BackwardRate, 1), 0.5,
       [](Experiment& x, double v) { x.homogeneous[0].kb = v; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table<Num, 0, 20> slots{};
    slots(1) = c.slot;
    FitVector q{};
    q(1) = c.value;
    const Experiment trial = WithFitTrial(base, slots, 1, q);
    // The experiment as it would be built with that value typed in.
    Experiment typed = base;
    c.set(typed, c.value);
    DeriveInitialState(typed);
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(trial.species[k].concentration, typed.species[k].concentration) << k;
    EXPECT_EQ(trial.homogeneous[0].keq, typed.homogeneous[0].keq);
    EXPECT_NE(trial.species[1].concentration, base.species[1].concentration);
  }
  // A varied concentration is the trial's; the others follow the bulk.
  Table<Num, 0, 20> slots{};
  slots(1) = FitSlot(FitParam::CInit, 1);
  slots(2) = FitSlot(FitParam::EFormal, 1);
  FitVector q{};
  q(1) = 3e-3;
  q(2) = 0.18;
  const Experiment trial = WithFitTrial(base, slots, 2, q);
  EXPECT_EQ(trial.species[0].concentration, 3e-3);
  Experiment typed = base;
  typed.reactions[0].eFormal = 0.18;
  DeriveInitialState(typed);
  EXPECT_EQ(trial.species[1].concentration, typed.species[1].concentration);
}

}  // namespace
}  // namespace zorvan
