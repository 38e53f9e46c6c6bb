// The mechanism dialog's custom scheme on screen: the check box shows the
// frame, the typed scheme fills the table of steps and the species preview,
// and Run > Simulate runs it.
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "app/forms_model.h"
#include "qt_fixture.h"

namespace zorvan::testing {
namespace {

// The test works through the mechanism dialog as a user would, finding its widgets by object name,
// and checks the labels derived from the typed text before it runs a simulation. The scheme frame
// must be left open by the last click, since the fields are typed into next. The run at the end
// uses the scheme still set in the dialog.
class CustomSchemeViewTest : public QtFixture {};

TEST_F(CustomSchemeViewTest, TypedSchemeShowsItsStepsAndRuns) {
  window->MenuAction("mnuMechamism")->trigger();
  Process(0);
  auto* dialog = qobject_cast<QDialog*>(window->FormWindow("FormMech"));
  ASSERT_TRUE(dialog && dialog->isVisible());
  auto* frame = dialog->findChild<QGroupBox*>(QStringLiteral("FrameScheme"));
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->isVisible());
  dialog->findChild<QCheckBox*>(QStringLiteral("CheckScheme"))->click();
  Process(20);
  EXPECT_TRUE(frame->isVisible());
  // Unticked and ticked again: the frame follows.
  dialog->findChild<QCheckBox*>(QStringLiteral("CheckScheme"))->click();
  Process(20);
  EXPECT_FALSE(frame->isVisible());
  dialog->findChild<QCheckBox*>(QStringLiteral("CheckScheme"))->click();
  Process(20);

  Type(dialog->findChild<QLineEdit*>(QStringLiteral("TextScheme")),
       QStringLiteral("A + e = B; 2B = C; C + 2e = D"));
  // The potentials go to the electron steps in order, skipping the chemical one: 0 to A + e = B
  // and 0.1 to C + 2e = D.
  Type(dialog->findChild<QLineEdit*>(QStringLiteral("TextSchemeE0")), QStringLiteral("0, 0.1"));
  Type(dialog->findChild<QLineEdit*>(QStringLiteral("TextSchemeKf")), QStringLiteral("1e6"));
  Process(20);
  const QString steps = dialog->findChild<QLabel*>(QStringLiteral("LabelSchemeSteps"))->text();
  EXPECT_TRUE(steps.contains(QStringLiteral("E2: C + 2e = D   n 2, E0' 0.1 V"))) << steps.toStdString();
  EXPECT_TRUE(steps.contains(QStringLiteral("H1: 2B = C   kf 1e+06"))) << steps.toStdString();
  const QString species = dialog->findChild<QLabel*>(QStringLiteral("LabelSchemeSpecies"))->text();
  EXPECT_TRUE(species.startsWith(QStringLiteral("A: D "))) << species.toStdString();

  const char* asked = std::getenv("ZORVAN_SCREENSHOT_DIR");
  // The directory is deleted when this object goes out of scope, so it must live until the picture
  // has been read back.
  QTemporaryDir scratch;
  const QString dir = asked != nullptr ? QString::fromUtf8(asked) : scratch.path();
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/form_mech_scheme.png");
  EXPECT_TRUE(dialog->grab().save(path));
  // An image that cannot be loaded has height 0, so this also proves the file is readable.
  EXPECT_GT(QImage(path).height(), 100);

  window->RunMenu("mnuSimulate");
  Process(50);
  double peak = 0.0;
  // Points count from 1. Starting at zero means that currents that are all zero, negative or NaN
  // leave the peak at 0 and fail the check.
  for (int p = 1; p <= AsInt(st.ps.NData); ++p) peak = std::max(peak, double(st.cs.IData(p, 1)));
  EXPECT_GT(peak, 0.0);
}

}  // namespace
}  // namespace zorvan::testing
