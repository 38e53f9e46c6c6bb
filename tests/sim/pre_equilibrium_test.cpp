// The initial concentrations after equilibration at the start potential,
// against Nernst's equation, the homogeneous equilibrium constant and the
// conservation of matter.
#include "sim/pre_equilibrium.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/experiment.h"

namespace zorvan {
namespace {

constexpr double kFrt = 38.923;

PreEquilibriumInputs Inputs() {
  PreEquilibriumInputs in;
  in.bulk = {1e-3, 0.0, 0.0, 0.0};
  in.electrons = {1.0, 1.0, 1.0};
  in.eFormal = {0.1, -0.1, -0.2};
  in.eStart = 0.05;  // below E0'(1): A is mostly reduced to B
  in.keq = 4.0;
  in.p = 1.0;
  in.frt = kFrt;
  return in;
}

TEST(PreEquilibrium, SingleCoupleFollowsNernstAndKeepsTheMatter) {
  const auto c = PreEquilibratedConcentrations(Mechanism(1), 1, Inputs());
  ASSERT_TRUE(c[0] && c[1]);
  EXPECT_NEAR(*c[1] / *c[0], std::exp(kFrt * (0.1 - 0.05)), 1e-9 * std::exp(kFrt * 0.05));
  EXPECT_NEAR(*c[0] + *c[1], 1e-3, 1e-18);
  EXPECT_FALSE(c[2] || c[3]);  // species the equilibrium does not touch
}

TEST(PreEquilibrium, ChainAndPrecedingExchange) {
  // A + e = B, B + e = C at 0.05 V, couple by couple along the chain: the
  // last couple C/B by Nernst, the matter kept.
  const auto chain = PreEquilibratedConcentrations(Mechanism(2), 2, Inputs());
  ASSERT_TRUE(chain[0] && chain[1] && chain[2]);
  EXPECT_NEAR(*chain[2] / *chain[1], std::exp(kFrt * (-0.1 - 0.05)), 1e-9);
  EXPECT_NEAR(*chain[0] + *chain[1] + *chain[2], 1e-3, 1e-18);

  // C = A (K = A/C = 4) before A + e = B, from 1 mM of C only: A/C = K and
  // B/A by Nernst.
  PreEquilibriumInputs in = Inputs();
  in.bulk = {0.0, 0.0, 1e-3, 0.0};
  const MechanismInfo& preceding = Mechanism(5);
  ASSERT_EQ(preceding.preEquilibrium, PreEquilibrium::PrecedingExchange);
  const auto c = PreEquilibratedConcentrations(preceding, preceding.nHet, in);
  ASSERT_TRUE(c[0] && c[1] && c[2]);
  EXPECT_NEAR(*c[0] + *c[1] + *c[2], 1e-3, 1e-18);
  EXPECT_NEAR(*c[1] / *c[0], std::exp(kFrt * 0.05), 1e-6 * std::exp(kFrt * 0.05));
  EXPECT_NEAR((*c[0] + *c[1]) / *c[2], 4.0, 1e-9);  // the exchange sees A before the transfer
}

TEST(PreEquilibrium, MissingInputsGiveNothing) {
  PreEquilibriumInputs in = Inputs();
  in.frt.reset();  // before F/RT is known
  auto c = PreEquilibratedConcentrations(Mechanism(1), 1, in);
  EXPECT_FALSE(c[0] || c[1]);
  in = Inputs();
  in.bulk[1].reset();  // C(2) holds no number
  c = PreEquilibratedConcentrations(Mechanism(1), 1, in);
  EXPECT_FALSE(c[0] || c[1]);
}

// ---- The initial state derived from the bulk solution ---------------------

// Mechanism 1 at 25 °C, E start 0.3 V, E0' 0.1 V: x = exp(-0.2 F/RT) =
// 4.1612e-4, A = 1e-3 / (1 + x) = 9.99584e-4, B = 1e-3 x / (1 + x) = 4.15947e-7.
Experiment Cycle() {
  Experiment x;
  x.mechanism = 1;
  x.settings.eStart = 0.3;
  x.reactions[0] = {1e4, 0.5, 1, 0.1};
  x.species[0].diffusion = x.species[1].diffusion = 1e-5;
  BulkSolution bulk;
  bulk.concentration = {1e-3, 0, 0, 0};
  bulk.preEquilibrium = true;
  x.bulk = bulk;
  return x;
}

TEST(InitialState, TheRunStartsFromTheCaptionsDigits) {
  Experiment x = Cycle();
  DeriveInitialState(x);
  EXPECT_EQ(x.species[0].concentration, 9.996e-4);
  EXPECT_EQ(x.species[1].concentration, 4.159e-7);
  EXPECT_EQ(ConcentrationCaption(x.species[1].concentration), "4.159e-7");
  // The temperature is the experiment's: at 50 °C B = 7.5931e-7.
  x.conditions.temperature = 323.14;
  DeriveInitialState(x);
  EXPECT_EQ(x.species[1].concentration, 7.593e-7);
  // Without pre-equilibration the bulk values, to the captions' digits.
  x.bulk->preEquilibrium = false;
  x.bulk->concentration = {1.23456e-3, 0, 2e-4, 0};
  DeriveInitialState(x);
  EXPECT_EQ(x.species[0].concentration, 1.235e-3);
  EXPECT_EQ(x.species[1].concentration, 0.0);
  EXPECT_EQ(x.species[2].concentration, 2e-4);
  // Without a bulk solution nothing is derived.
  Experiment own = Cycle();
  own.bulk.reset();
  own.species[0].concentration = 1.23456e-3;
  DeriveInitialState(own);
  EXPECT_EQ(own.species[0].concentration, 1.23456e-3);
}

TEST(InitialState, EquilibriumConstantsFollowTheRateConstants) {
  // Mechanism 5 (a preceding reaction C = A): K = kf / kb to the caption's
  // digits; kb = 0 gives none (0), and the equilibrium it would set is not
  // applied; a reaction the mechanism does not have gets 0.
  Experiment x = Cycle();
  x.mechanism = 5;
  ASSERT_EQ(Mechanism(5).nHom, 1);
  x.homogeneous[0] = {1, 3, 0, 1};
  x.homogeneous[1] = {7, 1, 0, 1};
  DeriveInitialState(x);
  EXPECT_EQ(x.homogeneous[0].keq, 0.3333);
  EXPECT_EQ(EquilibriumConstantCaption(x.homogeneous[0].keq), "3.333e-1");
  EXPECT_EQ(x.homogeneous[1].keq, 0.0);
  x.homogeneous[0].kb = 0;
  DeriveInitialState(x);
  EXPECT_EQ(x.homogeneous[0].keq, 0.0);
}

TEST(InitialState, PreconcentrationCollectsAIntoTheElectrodeAsB) {
  // Planar 1 cm2 film of 0.01 cm: factor by hand 1941.63 (see the dialog
  // test); B = 1e-3 times it, to four digits.
  Experiment x = Cycle();
  x.electrode.area = 1;
  x.electrode.length = 0.01;
  x.electrode.viscosity = 0.01;
  x.bulk->preconcentration = PreconcentrationStep{10, 100, 600, -0.3};
  DeriveInitialState(x);
  EXPECT_EQ(x.species[1].concentration, 1.942);
  EXPECT_EQ(x.species[0].concentration, 9.996e-4);  // pre-equilibrated as before
  // A step whose arithmetic fails (no volume) leaves B as pre-equilibration set it.
  x.electrode.length = 0;
  DeriveInitialState(x);
  EXPECT_EQ(x.species[1].concentration, 4.159e-7);
}

TEST(InitialState, AGivenConcentrationIsKept) {
  Experiment x = Cycle();
  x.reactions[0].eFormal = 0.25;
  x.species[0].concentration = 2e-3;
  DeriveInitialState(x, {true, false, false, false});
  EXPECT_EQ(x.species[0].concentration, 2e-3);
  // B from the bulk at the new E0': 1e-3 x / (1 + x), x = exp(-0.05 F/RT).
  const double r = std::exp(-0.05 * 38.92300096);
  EXPECT_NEAR(x.species[1].concentration, 1e-3 * r / (1 + r), 1e-3 * 1e-3 * r);
}

}  // namespace
}  // namespace zorvan
