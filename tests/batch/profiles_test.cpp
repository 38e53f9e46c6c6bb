// Concentration profiles from a script: set ProfilePoint and
// mnuExportProfiles write a point's profiles as CSV (read back here by a
// plain parser) or as a picture, and refuse what they cannot do with a
// message.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch_fixture.h"

namespace zorvan {
namespace {

// Each test runs a script on a fresh Batch and judges what it leaves behind. Simulated builds the
// common start, which ends in mnuSimulate, so a test only appends its point and its export; an
// export with no run before it is refused. The CSV tests read the file back through ReadSections
// and compare it with the run's own state or with physical limits, while the other tests look at
// the error or output stream.
struct Section {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

// The CSV's sections, each a header row and its rows of numbers.
std::vector<Section> ReadSections(const std::string& path) {
  std::ifstream in(path);
  // Starts with one empty section, so a missing or empty file gives one section without a header,
  // not an empty list.
  std::vector<Section> sections(1);
  std::string line;
  while (std::getline(in, line)) {
    // A blank line always opens a section, so one at the end of the file would add an empty
    // section and break the counts the tests expect.
    if (line.empty()) {
      sections.emplace_back();
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    if (sections.back().header.empty()) {
      sections.back().header = fields;
    } else {
      std::vector<double> row;
      // stod throws when a field does not start with a number, so text in a data row fails the
      // test.
      for (const auto& f : fields) row.push_back(std::stod(f));
      sections.back().rows.push_back(row);
    }
  }
  return sections;
}

std::string Path(const char* name) { return ::testing::TempDir() + name; }

// Only electrode 4 gets a radius, 0.0005, which the disc test uses as its outer bound.
std::string Simulated(int electrode, const char* accuracy) {
  return "click optTech(1)\nclick CmdOK\nclick mech(1)\nclick Command1\nshow FormExpr\nclick optElectrode(" +
         std::to_string(electrode) + ")\n" + (electrode == 4 ? "set radius 0.0005\n" : "") +
         "set ComboAccuracy " + accuracy + "\nmnuSimulate\n";
}

TEST(BatchProfiles, PlanarPointMatchesTheRunsSurfaceConcentrations) {
  Batch b;
  const std::string file = Path("planar_profiles.csv");
  ASSERT_EQ(b.Run(Simulated(1, "classic") + "set ProfilePoint 80\nmnuExportProfiles " + file + "\n"), 0)
      << b.err.str();
  const auto sections = ReadSections(file);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].header, (std::vector<std::string>{"distance (cm)", "A (M)", "B (M)"}));
  const auto& rows = sections[0].rows;
  ASSERT_GT(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], 0.0);
  for (size_t j = 1; j < rows.size(); ++j) EXPECT_GT(rows[j][0], rows[j - 1][0]);
  // The surface row is the run's surface concentration at that point; far
  // out the solution is bulk.
  EXPECT_NEAR(rows[0][1], b.st.work.SurfConc(80, 1), 1e-12);
  // Column 0 is the distance, so species k stands in column k.
  EXPECT_NEAR(rows[0][2], b.st.work.SurfConc(80, 2), 1e-12);
  EXPECT_NEAR(rows.back()[1], b.st.ps.CInit[1].v, 1e-15);
  EXPECT_NEAR(rows.back()[2], b.st.ps.CInit[2].v, 1e-15);
}

TEST(BatchProfiles, DiscHasItsAxisAndItsSurfaceAndAPicture) {
  Batch b;
  const std::string csv = Path("disc_profiles.csv"), png = Path("disc_profiles.png");
  // One run feeds both exports; the file ending picks CSV or picture.
  ASSERT_EQ(b.Run(Simulated(4, "fine") + "set ProfilePoint 100\nmnuExportProfiles " + csv +
                  "\nmnuExportProfiles " + png + "\n"),
            0)
      << b.err.str();
  const auto sections = ReadSections(csv);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].header[0], "distance (cm)");
  EXPECT_EQ(sections[1].header[0], "radial distance (cm)");
  for (const Section& s : sections) {
    ASSERT_GT(s.rows.size(), 5u);
    for (const auto& row : s.rows) EXPECT_NEAR(row[1] + row[2], 1e-3, 1e-7);  // equal D: A + B = C*
  }
  // Over the surface: from near the centre out to near the edge, within r0.
  const auto& surface = sections[1].rows;
  EXPECT_LT(surface.front()[0], surface.back()[0]);
  // 5e-4 is the radius set by Simulated, and the comparison is strict, so the last point must lie
  // inside the edge.
  EXPECT_LT(surface.back()[0], 5e-4);
  QImage image(QString::fromStdString(png));
  // QImage is null when the file is missing or cannot be decoded, so this covers both.
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 100);
}

TEST(BatchProfiles, RefusalsSayWhy) {
  struct Case {
    std::string script, message;
  };
  const std::string file = Path("refused_profiles.csv");
  for (const Case& c : {
           Case{"mnuExportProfiles " + file + "\n", "no digital simulation"},
           Case{Simulated(1, "classic") + "set ProfilePoint abc\nmnuExportProfiles " + file + "\n",
                "the point \"abc\" must be a whole number from 1 to 121"},
           Case{Simulated(1, "classic") + "set ProfilePoint 122\nmnuExportProfiles " + file + "\n",
                "from 1 to 121"},
           Case{Simulated(1, "classic") + "mnuExportProfiles " + Path("profiles.txt") + "\n",
                "must end in .csv, .png, .svg or .pdf"},
           // A session opened after a run has no run of its own to show.
           Case{Simulated(1, "classic") + "mnuSaveSession " + Path("profiles_session.json") +
                    "\nmnuOpenSession " + Path("profiles_session.json") + "\nmnuExportProfiles " + file +
                    "\n",
                "no digital simulation"},
       }) {
    // The path is the same for each case and each test run, so a file left from earlier would look
    // like an export that was not refused.
    std::remove(file.c_str());
    Batch b;
    b.Run(c.script);
    EXPECT_NE(b.err.str().find(c.message), std::string::npos) << c.script << "\n--\n" << b.err.str();
    EXPECT_FALSE(std::ifstream(file).good()) << c.script;
  }
}

TEST(BatchProfiles, MicrodiscCaptionNamesTheModel) {
  struct Case {
    int mechanism;
    const char* accuracy;
    const char* caption;
  };
  for (const Case& c :
       {Case{1, "classic", "4)  Microdisc"}, Case{1, "fine", "4)  Microdisc (2D)"},
        Case{7, "very fine", "4)  Microdisc (2D)"}, Case{8, "fine", "4)  Microdisc (sphere model)"}}) {
    Batch b;
    ASSERT_EQ(b.Run("click mech(" + std::to_string(c.mechanism) +
                    ")\nclick Command1\nshow FormExpr\nset ComboAccuracy " + c.accuracy +
                    "\nget optElectrode(4) Caption\n"),
              0)
        << b.err.str();
    // The closing newline pins the whole caption: "4)  Microdisc" also begins "4)  Microdisc
    // (2D)", so without it the classic case would accept the 2D caption.
    EXPECT_NE(b.out.str().find(std::string("= ") + c.caption + "\n"), std::string::npos) << b.out.str();
  }
}

}  // namespace
}  // namespace zorvan
