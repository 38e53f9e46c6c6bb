// The Profiles window on screen: it opens on the last point of the last
// digital run, its slider moves the point (and the potential shown), the
// disc's list switches between its axis and its surface, and the picture
// holds the species' colours.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <cstdlib>

#include "app/forms_model.h"
#include "qt_fixture.h"

namespace zorvan::testing {
namespace {

using ProfilesViewTest = QtFixture;

// Share of the picture's pixels in a species' colour (blue A, orange B).
double ShareOf(const QImage& image, QColor colour) {
  long hits = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      hits += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                  std::abs(c.blue() - colour.blue()) <
              60;
    }
  return static_cast<double>(hits) / (static_cast<double>(image.width()) * image.height());
}

TEST_F(ProfilesViewTest, SliderMovesThePointAndThePictureFollows) {
  SelectOption(st.forms, st.forms.At("FormExpr", "optElectrode(4)"));
  SetText(st.forms, st.forms.At("FormExpr", "radius"), "0.0005");
  SetListIndex(st.forms, st.forms.At("FormExpr", "ComboAccuracy"), 1);  // fine
  SetText(st.forms, st.forms.At("FormExpr", "V"), "0.1");
  // Slow electron transfer: the current crowds towards the disc's edge.
  SetText(st.forms, st.forms.At("FormExpr", "ks(1)"), "0.001");
  window->RunMenu("mnuSimulate");
  ASSERT_TRUE(messages.empty()) << messages.front();
  window->RunMenu("mnuProfiles");
  Process(100);
  QWidget* dialog = window->FormWindow("FormProfiles");
  ASSERT_TRUE(dialog && dialog->isVisible());
  auto* slider = dialog->findChild<QSlider*>(QStringLiteral("sliderProfilePoint"));
  auto* picture = dialog->findChild<QLabel*>(QStringLiteral("pictureProfiles"));
  auto* potential = dialog->findChild<QLabel*>(QStringLiteral("LabelProfilePotential"));
  ASSERT_TRUE(slider && picture && potential);
  const int n = st.profiles.Points();
  ASSERT_GT(n, 10);
  EXPECT_EQ(slider->maximum(), n);
  EXPECT_EQ(slider->value(), n);
  EXPECT_TRUE(potential->text().endsWith(QStringLiteral("point %1 of %1").arg(n)));

  slider->setValue(n / 2);
  Process(100);
  EXPECT_EQ(st.forms.At("FormProfiles", "ProfilePoint").text, std::to_string(n / 2));
  EXPECT_TRUE(potential->text().contains(QStringLiteral("point %1 of").arg(n / 2)));
  const QImage axis = picture->pixmap().toImage();
  ASSERT_FALSE(axis.isNull());
  EXPECT_GT(ShareOf(axis, QColor(0, 114, 178)), 0.001);  // A
  EXPECT_GT(ShareOf(axis, QColor(213, 94, 0)), 0.001);   // B

  auto* line = dialog->findChild<QComboBox*>(QStringLiteral("ComboProfileLine"));
  ASSERT_TRUE(line);
  // A pick in the list, as the user makes it.
  auto pick = [line](int index) {
    line->setCurrentIndex(index);
    emit line->activated(index);
    Process(100);
  };
  pick(1);  // over the surface
  const QImage surface = picture->pixmap().toImage();
  EXPECT_NE(surface, axis);
  if (const char* dir = std::getenv("ZORVAN_SCREENSHOT_DIR")) {
    QDir().mkpath(QString::fromUtf8(dir));
    pick(0);
    dialog->grab().toImage().save(QString::fromUtf8(dir) + QStringLiteral("/profiles_axis.png"));
    pick(1);
    dialog->grab().toImage().save(QString::fromUtf8(dir) + QStringLiteral("/profiles_surface.png"));
  }
}

}  // namespace
}  // namespace zorvan::testing
