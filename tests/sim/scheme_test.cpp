// The scheme notation: a table of schemes that read, with the species and
// steps they give, and of schemes that do not, with the message and the
// position it names; and the checks made before a run.
#include "sim/scheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "params/core.h"

namespace zorvan {
namespace {

TEST(SchemeParser, ReadsElectrodeAndHomogeneousSteps) {
  struct Row {
    const char* text;
    const char* canonical;  // the steps as Text() writes them
    const char* species;    // in order of first appearance
    int electrons;          // of the first electrode step
  } rows[] = {
      {"A + e = B", "A + e = B", "A B", 1},
      {"A+e=B;B=C", "A + e = B; B = C", "A B C", 1},
      {"  B + 2e = C ,  C = D\n", "B + 2e = C; C = D", "B C D", 2},
      {"Fc = Fcp + e", "Fcp + e = Fc", "Fc Fcp", 1},  // an oxidation written forwards
      {"A + e = B; 2B = A + C", "A + e = B; 2B = A + C", "A B C", 1},
      {"A + e = B; B + Z = A + P", "A + e = B; B + Z = A + P", "A B Z P", 1},
      {"O2 + e = O2m; 2O2m = O2 + H2O2", "O2 + e = O2m; 2O2m = O2 + H2O2", "O2 O2m H2O2", 1},
      {"C = A + 2D; A + e = B", "A + e = B; C = A + 2D", "C A D B", 1},
      // A coefficient is written as it reads back, however close to a whole one.
      {"A + e = B; 1.0000001B = C; 1.50C = B", "A + e = B; 1.0000001B = C; 1.5C = B", "A B C", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Scheme s = ParseScheme(row.text);
    EXPECT_EQ(s.Text(), row.canonical);
    std::string names;
    for (const std::string& n : s.species) names += (names.empty() ? "" : " ") + n;
    EXPECT_EQ(names, row.species);
    EXPECT_EQ(s.electrode[0].electrons, row.electrons);
  }
  const Scheme s = ParseScheme("A + e = B; 2B = A + C; B + Z = A + P");
  EXPECT_EQ(s.homogeneous[0].ForwardOrder(), 2.0);
  EXPECT_EQ(s.homogeneous[0].BackwardOrder(), 2.0);
  EXPECT_EQ(s.electrode[0].ox, 0);
  EXPECT_EQ(s.electrode[0].red, 1);
}

TEST(SchemeParser, RefusesWithTheFaultAndItsPosition) {
  struct Row {
    const char* text;
    std::size_t position;  // 0-based
    const char* message;
  } rows[] = {
      {"", 0, "the scheme is empty"},
      {"B = C", 0, "no electrode step"},
      {"A + e B", 6, "where '+' or '=' is expected"},
      {"A + e", 5, "has no '='"},
      {"A + = B", 4, "'=' is not a species name"},
      {"A + e = B; B = ", 15, "a species (as A or Fc) or electrons"},
      {"A + e = B + C", 12, "turns one species into one other"},
      {"A + e = A", 8, "reduced to itself"},
      {"A + e + e = B", 8, "electrons appear more than once"},
      {"A + 1.5e = B", 4, "must be whole"},
      {"A + e = B; 0B = C", 11, "not a coefficient from 1 to 16"},
      {"A + e = B; B + B = C", 15, "appears twice on one side"},
      {"A + e = B; B = B", 11, "both sides of 'B = B' are the same"},
      {"A + e = B; B = C!", 16, "cannot follow a step"},
      {"A + e = Abcdefghijklm", 8, "longer than 12 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    try {
      ParseScheme(row.text);
      ADD_FAILURE() << "read without error";
    } catch (const SchemeError& e) {
      EXPECT_EQ(e.Position(), row.position) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("at character " + std::to_string(row.position + 1), 0), 0u)
          << e.what();
    }
  }
  // The step is named from the second on.
  try {
    ParseScheme("A + e = B; B = ");
  } catch (const SchemeError& e) {
    EXPECT_NE(std::string(e.what()).find("(step 2)"), std::string::npos) << e.what();
  }
}

TEST(SchemeCheck, FindsWhatCannotRunBeforeTheRun) {
  const double frt = kFaraday / (kGasConst * 298.15);
  // The cycle of two couples and two equilibria: with E0' 0 and 0.1 V and
  // K(B = D) = 1, C = A needs K = exp(0.1 F/RT), about 49.
  Scheme square = ParseScheme("A + e = B; C + e = D; B = D; C = A");
  SchemeValues v = DefaultSchemeValues(square);
  v.e0 = {0.0, 0.1};
  v.kf = {1.0, 1.0};
  v.kb = {1.0, 1.0};
  v.C = {1e-3, 0, 0, 0};
  auto message = CheckScheme(square, v, frt);
  ASSERT_TRUE(message.has_value());
  char need[32];
  std::snprintf(need, sizeof need, "%.6g", std::exp(0.1 * frt));
  EXPECT_NE(message->find("homogeneous step 2 (C = A)"), std::string::npos) << *message;
  EXPECT_NE(message->find(std::string("must be ") + need + ", not 1"), std::string::npos) << *message;
  v.kf[1] = std::exp(0.1 * frt) * 1.0009;  // typed to 0.1 %
  EXPECT_FALSE(CheckScheme(square, v, frt).has_value());
  v.kf[1] = std::exp(0.1 * frt) * 1.0011;
  EXPECT_TRUE(CheckScheme(square, v, frt).has_value());
  v.kb[1] = 0.0;  // irreversible: no equilibrium to agree with
  v.kf[1] = 1.0;
  EXPECT_FALSE(CheckScheme(square, v, frt).has_value());

  // Three couples in a cycle: the third potential follows from the others.
  Scheme couples = ParseScheme("A + e = B; B + e = C; A + 2e = C");
  SchemeValues w = DefaultSchemeValues(couples);
  w.e0 = {0.1, -0.3, 0.0};
  message = CheckScheme(couples, w, frt);
  ASSERT_TRUE(message.has_value());
  EXPECT_NE(message->find("electrode step 3 (A + 2e = C)"), std::string::npos) << *message;
  EXPECT_NE(message->find("E0' must be -0.1 V"), std::string::npos) << *message;

  struct Row {
    const char* text;
    void (*change)(SchemeValues&);
    const char* message;  // nullptr: runs
  } rows[] = {
      {"A + e = B; C = D", [](SchemeValues&) {}, "species C is never formed nor present"},
      {"A + e = B; B + Z = P", [](SchemeValues&) {}, "species Z is never formed nor present"},
      {"A + e = B; B + Z = P", [](SchemeValues& x) { x.C[2] = 1e-3; }, nullptr},
      {"A + e = B; C = B", [](SchemeValues& x) { x.kb = {1.0}; }, nullptr},  // formed backwards from B
      {"A + e = B",
       [](SchemeValues& x) {
         x.C = {0, 0};
       },
       "no species is present"},
      {"A + e = B", [](SchemeValues& x) { x.alpha = {1.5}; }, "alpha of electrode step 1 (A + e = B)"},
      {"A + e = B",
       [](SchemeValues& x) {
         x.D = {1e-5, 0};
       },
       "D of species B must be greater than 0"},
      {"A + e = B; B = C", [](SchemeValues& x) { x.kf = {-1}; }, "kf of homogeneous step 1 (B = C)"},
      {"A + e = B; B = C", [](SchemeValues& x) { x.kb = {}; }, "kb has 0 values for 1 homogeneous steps"},
      {"A + e = B", [](SchemeValues& x) { x.C = {1e-3}; }, "C has 1 values for 2 species"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Scheme s = ParseScheme(row.text);
    SchemeValues x = DefaultSchemeValues(s);
    row.change(x);
    const auto found = CheckScheme(s, x, frt);
    if (row.message == nullptr) {
      EXPECT_FALSE(found.has_value()) << *found;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_NE(found->find(row.message), std::string::npos) << *found;
    }
  }
}

}  // namespace
}  // namespace zorvan
