// The initial concentrations after equilibration at the start potential,
// against Nernst's equation, the homogeneous equilibrium constant and the
// conservation of matter.
#include "sim/pre_equilibrium.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
}  // namespace zorvan
