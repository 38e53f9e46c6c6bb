// The mechanism catalogue, and how the mechanism dialog's choice reaches the
// parameter set and the experimental dialog's reaction labels.
#include "sim/mechanisms.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/forms_model.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan {
namespace {

// One expected catalogue row, written out by hand so that the table under test is compared with
// independent values. The labels carry no blanks and stand in slot order. Row 0 of the array below
// is an empty filler, so a mechanism's number is also its index.
struct Entry {
  const char* caption;
  std::vector<std::string> heter, homo;
  int species, nHet, nHom;
};

// The catalogue as the mechanism dialog and the experimental dialog show it.
const Entry kExpected[18] = {
    {},
    {"1)  A + ne = B", {"A+ne=B"}, {}, 2, 1, 0},
    {"2)  A + ne = B, B + ne = C", {"A+ne=B", "B+ne=C"}, {}, 3, 2, 0},
    {"3)  A + ne = B, B + ne = C, C + ne = D", {"A+ne=B", "B+ne=C", "C+ne=D"}, {}, 4, 3, 0},
    {"4)  A + ne = B, C + ne = D", {"A+ne=B", "C+ne=D"}, {}, 4, 2, 0},
    {"5)  C = A, A + ne = B", {"A+ne=B"}, {"C=A"}, 3, 1, 1},
    {"6)  C = A, A + ne = B, B = D", {"A+ne=B"}, {"C=A", "B=D"}, 4, 1, 2},
    {"7)  A + ne = B, B = C", {"A+ne=B"}, {"B=C"}, 3, 1, 1},
    {"8)  A + ne = B, 2B = C", {"A+ne=B"}, {"2B=C"}, 3, 1, 1},
    {"9)  A + ne = B, B = A", {"A+ne=B"}, {"B=A"}, 2, 1, 1},
    {"10)  A + ne = B, 2B = A", {"A+ne=B"}, {"2B=A"}, 2, 1, 1},
    {"11)  A + ne = B, B = C, C + ne = D", {"A+ne=B", "C+ne=D"}, {"B=C"}, 4, 2, 1},
    {"12)  A + ne = B, B = D, C + ne = D", {"A+ne=B", "C+ne=D"}, {"B=D"}, 4, 2, 1},
    {"13)  A + ne = B, B = D, C + ne = D, C = A", {"A+ne=B", "C+ne=D"}, {"B=D", "C=A"}, 4, 2, 2},
    {"14)  A + ne = B, B + ne = C, C = D", {"A+ne=B", "B+ne=C"}, {"C=D"}, 4, 2, 1},
    {"15)  A + ne = B, B + ne = C, B = D", {"A+ne=B", "B+ne=C"}, {"B=D"}, 4, 2, 1},
    {"16)  A + ne = B, B + C = A + D", {"A+ne=B"}, {"B+C=A+D"}, 4, 1, 1},
    {"17)  C = A + pD, A + ne = B", {"A+ne=B"}, {"C=A+pD"}, 4, 1, 1},
};

// Brings a caption's reaction into the spelling of the labels: "A + ne = B" becomes "A+ne=B". Only
// the space character is dropped.
std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

TEST(MechanismCatalogue, EveryEntryAsShown) {
  for (int m = 1; m <= 17; ++m) {
    SCOPED_TRACE("mechanism " + std::to_string(m));
    const MechanismInfo& info = Mechanism(m);
    const Entry& e = kExpected[m];
    EXPECT_STREQ(info.caption, e.caption);
    EXPECT_EQ(info.species, e.species);
    EXPECT_EQ(info.nHet, e.nHet);
    EXPECT_EQ(info.nHom, e.nHom);
    // Walks all the label slots, not just the used ones, so a label left over beyond a mechanism's
    // own steps fails as well. Mechanism 1 must have one label followed by two null pointers.
    for (size_t r = 0; r < 3; ++r) {
      if (r < e.heter.size()) {
        // Stops the test on a null label, because comparing a null pointer with a std::string on
        // the next line would be undefined behaviour.
        ASSERT_NE(info.steps[r].label, nullptr);
        EXPECT_EQ(info.steps[r].label, e.heter[r]);
      } else {
        EXPECT_EQ(info.steps[r].label, nullptr);
      }
    }
    for (size_t h = 0; h < 2; ++h) {
      if (h < e.homo.size()) {
        ASSERT_NE(info.homogeneous[h].label, nullptr);
        EXPECT_EQ(info.homogeneous[h].label, e.homo[h]);
      } else {
        EXPECT_EQ(info.homogeneous[h].label, nullptr);
      }
    }
  }
  // The valid numbers are 1 to 17; the nearest value on either side must throw rather than return
  // a neighbouring entry.
  EXPECT_THROW(Mechanism(0), std::logic_error);
  EXPECT_THROW(Mechanism(18), std::logic_error);
}

// The caption and the labels describe the same scheme: the caption's
// reactions without blanks are exactly the labels, the electron transfers
// are the electrode steps, and the letters named are the species count.
TEST(MechanismCatalogue, CaptionAgreesWithLabelsAndCounts) {
  for (int m = 1; m <= 17; ++m) {
    SCOPED_TRACE("mechanism " + std::to_string(m));
    const MechanismInfo& info = Mechanism(m);
    const std::string caption = info.caption;
    const std::string prefix = std::to_string(m) + ")  ";
    ASSERT_EQ(caption.substr(0, prefix.size()), prefix);
    // A multiset ignores order but keeps duplicates. Order has to be ignored because mechanism 6
    // names "C = A" first in its caption, while the labels are gathered with the electrode steps
    // first.
    std::multiset<std::string> fromCaption;
    std::string rest = caption.substr(prefix.size());
    // Splits at each ", ". For mechanism 7 the first comma is at 10, which yields "A + ne = B",
    // and the next piece starts at 12. For the last piece comma is npos, so the length is huge and
    // substr cuts it at the end of the string; the break comes after the insert so that this piece
    // is kept.
    for (size_t start = 0;;) {
      size_t comma = rest.find(", ", start);
      fromCaption.insert(WithoutBlanks(rest.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 2;
    }
    std::multiset<std::string> labels;
    int transfers = 0;
    // The loops run to the entry's own counts, so a wrong nHet or nHom shows up as a missing or an
    // extra label in the comparison below, or as a null label.
    for (int r = 0; r < info.nHet; ++r) {
      labels.insert(info.steps[static_cast<size_t>(r)].label);
      EXPECT_NE(std::string(info.steps[static_cast<size_t>(r)].label).find("+ne="), std::string::npos);
    }
    for (int h = 0; h < info.nHom; ++h) labels.insert(info.homogeneous[static_cast<size_t>(h)].label);
    for (const auto& reaction : fromCaption)
      if (reaction.find("+ne=") != std::string::npos) ++transfers;
    EXPECT_EQ(fromCaption, labels);
    EXPECT_EQ(transfers, info.nHet);
    EXPECT_EQ(static_cast<int>(fromCaption.size()) - transfers, info.nHom);
    // Only capital A to D count as species, so the prefix digits, "ne" and the p of "pD" are
    // passed over. Mechanism 17 gives A, B, C and D, which is 4.
    std::set<char> letters;
    for (char c : caption)
      if (c >= 'A' && c <= 'D') letters.insert(c);
    EXPECT_EQ(static_cast<int>(letters.size()), info.species);
  }
}

// The structured entries say what the labels say: an electrode step's
// oxidised and reduced species are the label's left and right letters, and
// its kinetic row is one of them; a homogeneous reaction runs from its
// label's first letter to the first letter after "="; the link entries join
// species of the mechanism. The analytical simulator offers 1, 4 and 9.
TEST(MechanismCatalogue, StructuredEntriesFollowTheLabels) {
  // Species are numbered from zero here: A is 0 and D is 3.
  auto letter = [](char c) { return c - 'A'; };
  for (int m = 1; m <= 17; ++m) {
    SCOPED_TRACE("mechanism " + std::to_string(m));
    const MechanismInfo& info = Mechanism(m);
    for (int r = 1; r <= info.nHet; ++r) {
      const std::string label = info.Step(r).label;
      // Electrode labels begin and end with a species letter, so "C+ne=D" gives {2, 3}.
      const std::array<int, 2> expected = {letter(label.front()), letter(label.back())};
      EXPECT_EQ(DigitalStepSpecies(m, r), expected) << "step " << r;
      const int row = info.Step(r).kineticRow;
      EXPECT_TRUE(row == expected[0] || row == expected[1]) << "step " << r;
    }
    // Steps are numbered from 1, so 0 and nHet + 1 are the first invalid numbers on each side.
    EXPECT_THROW(DigitalStepSpecies(m, info.nHet + 1), std::logic_error);
    EXPECT_THROW(DigitalStepSpecies(m, 0), std::logic_error);
    for (int h = 1; h <= info.nHom; ++h) {
      const std::string label = info.Reaction(h).label;
      // Skips a leading coefficient: in "2B=C" the first letter is at index 1, giving from 1 and
      // to 2. For "C=A+pD" only the A after the equals sign is compared, so to is 0.
      const size_t first = label.find_first_of("ABCD");
      EXPECT_EQ(info.Reaction(h).from, letter(label[first])) << label;
      EXPECT_EQ(info.Reaction(h).to, letter(label[label.find('=') + 1])) << label;
    }
    for (size_t h = static_cast<size_t>(info.nHom); h < info.homogeneous.size(); ++h)
      EXPECT_EQ(info.homogeneous[h].kind, Homogeneous::None);
    EXPECT_GE(info.nLinks, 1);
    for (int l = 0; l < info.nLinks; ++l) {
      EXPECT_LT(info.links[static_cast<size_t>(l)].row, info.species);
      EXPECT_LT(info.links[static_cast<size_t>(l)].column, info.species);
    }
    EXPECT_EQ(info.analytical, m == 1 || m == 4 || m == 9);
  }
  // Fixed pairs as a cross-check that does not depend on the label parsing above.
  EXPECT_EQ(DigitalStepSpecies(2, 2), (std::array<int, 2>{1, 2}));   // B, C
  EXPECT_EQ(DigitalStepSpecies(12, 2), (std::array<int, 2>{2, 3}));  // C, D
  EXPECT_EQ(DigitalStepSpecies(3, 3), (std::array<int, 2>{2, 3}));   // C, D
}

class MechanismSelection : public ::testing::Test {
 protected:
  MechanismSelection() { BuildForms(st); }
  Control& Mech(int i) { return st.forms.At("FormMech", Indexed("mech", i)); }
  const std::string& Heter(int r) { return st.forms.At("FormExpr", Indexed("heter", r)).text; }
  const std::string& Homo(int h) { return st.forms.At("FormExpr", Indexed("homo", h)).text; }

  // Declaration order matters: platform must exist before st is built from it, and both exist
  // before the constructor body builds the forms.
  RecordingPlatform platform;
  State st{platform};
};

// The options are chosen in rising order on one state, so each choice must also clear the one
// before; otherwise the lower index would win from the second round on.
TEST_F(MechanismSelection, EveryOptionSetsItsCounts) {
  for (int m = 1; m <= 17; ++m) {
    SelectOption(st.forms, Mech(m));
    SetMechanismCounts(st);
    EXPECT_EQ(st.ps.Mechanism, m);
    EXPECT_EQ(st.ps.MechSpecies, kExpected[m].species) << m;
    EXPECT_EQ(st.ps.NHet, kExpected[m].nHet) << m;
    EXPECT_EQ(st.ps.NHom, kExpected[m].nHom) << m;
    EXPECT_EQ(st.ps.NSpecies, kExpected[m].species) << m;
  }
}

TEST_F(MechanismSelection, FirstSetOptionWinsAndNoneKeepsTheMechanism) {
  SelectOption(st.forms, Mech(13));
  // Writing the value directly leaves 13 set too. The two mechanisms differ in NHom, 1 against 2,
  // so the count below shows which one was taken.
  Mech(5).value = 1;  // two set options (not reachable by clicks): the lower index wins
  SetMechanismCounts(st);
  EXPECT_EQ(st.ps.Mechanism, 5);
  EXPECT_EQ(st.ps.NHom, 1);

  for (int i = 1; i <= 17; ++i) Mech(i).value = 0;
  // A deliberately wrong count, to show that the call rewrites the counts even when no option is
  // set.
  st.ps.NHet = 99;
  SetMechanismCounts(st);
  EXPECT_EQ(st.ps.Mechanism, 5);
  EXPECT_EQ(st.ps.NHet, 1);  // the counts are those of the kept mechanism
}

TEST_F(MechanismSelection, NoSelectionBeforeAnyMechanismLeavesCountsEmpty) {
  for (int i = 1; i <= 17; ++i) Mech(i).value = 0;
  SetMechanismCounts(st);
  EXPECT_TRUE(st.ps.Mechanism.Empty());
  EXPECT_TRUE(st.ps.NHet.Empty());
  EXPECT_TRUE(st.ps.NSpecies.Empty());
}

// The technique is chosen in its dialog only; SetMechanismCounts alone must carry it into the
// parameter set.
TEST_F(MechanismSelection, AppliesTheTechniqueDialogFirst) {
  SelectOption(st.forms, st.forms.At("FormTech", Indexed("optTech", 5)));
  SetMechanismCounts(st);
  EXPECT_EQ(st.ps.Technique, 5);
  EXPECT_EQ(st.ps.DigitalSim, 1);
}

// Selection goes by an option's value, not its visibility, so hiding the option must not change
// the mechanism.
TEST_F(MechanismSelection, HiddenSelectedOptionStillCounts) {
  SelectOption(st.forms, Mech(12));
  UserClick(st.forms, st.forms.At("FormTech", "CheckDigital"));  // analytical: 12 is hidden
  SetMechanismCounts(st);
  EXPECT_FALSE(Mech(12).visible);
  EXPECT_EQ(st.ps.Mechanism, 12);
  EXPECT_EQ(st.ps.NHet, 2);
}

TEST_F(MechanismSelection, ReactionLabelsOfTheCurrentMechanismOnly) {
  SelectOption(st.forms, Mech(13));
  SetMechanismCounts(st);
  ShowMechanismReactions(st);
  EXPECT_EQ(Heter(1), "A+ne=B");
  EXPECT_EQ(Heter(2), "C+ne=D");
  // Mechanism 13 has two electrode steps, so the third label still shows its initial text.
  EXPECT_EQ(Heter(3), "3");
  EXPECT_EQ(Homo(1), "B=D");
  EXPECT_EQ(Homo(2), "C=A");
  EXPECT_EQ(Homo(3), "3");

  // Only the labels the mechanism names are written; the others keep their text.
  SelectOption(st.forms, Mech(17));
  SetMechanismCounts(st);
  ShowMechanismReactions(st);
  EXPECT_EQ(Heter(1), "A+ne=B");
  // Left from mechanism 13, since 17 has a single electrode step; the second homogeneous label
  // below stays for the same reason.
  EXPECT_EQ(Heter(2), "C+ne=D");
  EXPECT_EQ(Homo(1), "C=A+pD");
  EXPECT_EQ(Homo(2), "C=A");

  SelectOption(st.forms, Mech(3));
  SetMechanismCounts(st);
  ShowMechanismReactions(st);
  EXPECT_EQ(Heter(2), "B+ne=C");
  EXPECT_EQ(Heter(3), "C+ne=D");
  // Mechanism 3 has no homogeneous reaction, so the text written for 17 remains.
  EXPECT_EQ(Homo(1), "C=A+pD");
}

}  // namespace
}  // namespace zorvan
