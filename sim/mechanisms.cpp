// The catalogue of the seventeen reaction mechanisms: captions, reaction
// labels, counts and the digital engine's species pairs.
#include "sim/mechanisms.h"

#include <stdexcept>
#include <string>

namespace zorvan {

namespace {

// Index 0 is unused so that entry m is mechanism m.
const MechanismInfo kCatalogue[kMechanismCount + 1] = {
    {"", {nullptr, nullptr, nullptr}, {nullptr, nullptr}, 0, 0, 0},
    {"1)  A + ne = B", {"A+ne=B", nullptr, nullptr}, {nullptr, nullptr}, 2, 1, 0},
    {"2)  A + ne = B, B + ne = C", {"A+ne=B", "B+ne=C", nullptr}, {nullptr, nullptr}, 3, 2, 0},
    {"3)  A + ne = B, B + ne = C, C + ne = D", {"A+ne=B", "B+ne=C", "C+ne=D"}, {nullptr, nullptr}, 4, 3, 0},
    {"4)  A + ne = B, C + ne = D", {"A+ne=B", "C+ne=D", nullptr}, {nullptr, nullptr}, 4, 2, 0},
    {"5)  C = A, A + ne = B", {"A+ne=B", nullptr, nullptr}, {"C=A", nullptr}, 3, 1, 1},
    {"6)  C = A, A + ne = B, B = D", {"A+ne=B", nullptr, nullptr}, {"C=A", "B=D"}, 4, 1, 2},
    {"7)  A + ne = B, B = C", {"A+ne=B", nullptr, nullptr}, {"B=C", nullptr}, 3, 1, 1},
    {"8)  A + ne = B, 2B = C", {"A+ne=B", nullptr, nullptr}, {"2B=C", nullptr}, 3, 1, 1},
    {"9)  A + ne = B, B = A", {"A+ne=B", nullptr, nullptr}, {"B=A", nullptr}, 2, 1, 1},
    {"10)  A + ne = B, 2B = A", {"A+ne=B", nullptr, nullptr}, {"2B=A", nullptr}, 2, 1, 1},
    {"11)  A + ne = B, B = C, C + ne = D", {"A+ne=B", "C+ne=D", nullptr}, {"B=C", nullptr}, 4, 2, 1},
    {"12)  A + ne = B, B = D, C + ne = D", {"A+ne=B", "C+ne=D", nullptr}, {"B=D", nullptr}, 4, 2, 1},
    {"13)  A + ne = B, B = D, C + ne = D, C = A", {"A+ne=B", "C+ne=D", nullptr}, {"B=D", "C=A"}, 4, 2, 2},
    {"14)  A + ne = B, B + ne = C, C = D", {"A+ne=B", "B+ne=C", nullptr}, {"C=D", nullptr}, 4, 2, 1},
    {"15)  A + ne = B, B + ne = C, B = D", {"A+ne=B", "B+ne=C", nullptr}, {"B=D", nullptr}, 4, 2, 1},
    {"16)  A + ne = B, B + C = A + D", {"A+ne=B", nullptr, nullptr}, {"B+C=A+D", nullptr}, 4, 1, 1},
    {"17)  C = A + pD, A + ne = B", {"A+ne=B", nullptr, nullptr}, {"C=A+pD", nullptr}, 4, 1, 1},
};

}  // namespace

bool IsMechanism(int m) { return m >= 1 && m <= kMechanismCount; }

const MechanismInfo& Mechanism(int m) {
  if (!IsMechanism(m)) throw std::logic_error("Mechanism: no mechanism " + std::to_string(m));
  return kCatalogue[m];
}

std::array<int, 2> DigitalStepSpecies(int m, int r) {
  const MechanismInfo& info = Mechanism(m);
  if (r < 1 || r > info.nHet)
    throw std::logic_error("DigitalStepSpecies: mechanism " + std::to_string(m) + " has no electrode step " +
                           std::to_string(r));
  constexpr int A = 0, B = 1, C = 2, D = 3;
  if (r == 1) return {A, B};
  if (r == 3) return {C, D};  // only mechanism 3
  switch (m) {
    case 2:
    case 3:
    case 14:
    case 15:
      return {B, C};
    default:  // 4, 11, 12, 13
      return {C, D};
  }
}

void LoadMechanismCounts(ParameterSet& ps) {
  // Mechanism only ever holds a catalogue number; while it is still empty no
  // option has been read yet and the counts stay as they are.
  const int m = AsInt(ps.Mechanism);
  if (!IsMechanism(m)) return;
  const MechanismInfo& info = kCatalogue[m];
  ps.MechSpecies = info.species;
  ps.NHet = info.nHet;
  ps.NHom = info.nHom;
  ps.NSpecies = ps.MechSpecies;
}

}  // namespace zorvan
