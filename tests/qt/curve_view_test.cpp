// The Curves window on screen: its list follows the curve list, a tick
// shows or hides a curve, a double-click renames it, and Ctrl+Z takes the
// change back in the list, the store and the plot.
#include <QAction>
#include <QColor>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>

#include "app/forms_model.h"
#include "qt_fixture.h"

namespace zorvan::testing {
namespace {

using CurveViewTest = QtFixture;

// These tests drive the real main window and then compare three views of the same curves: the
// widget, the store in `st.curves` and, in the second test, the pixels of the plot. Overlap is
// switched on before any curve is made, so that later runs and imports join the earlier ones.
// After most user actions, Process lets the event loop run before the result is read. Each step
// builds on the state left by the one before, so the order matters.
TEST_F(CurveViewTest, ListShowsHidesRenamesAndUndoes) {
  UserClick(st.forms, st.forms.At("formOption", "overlap"));
  SetListIndex(st.forms, st.forms.At("formOption", "ComboPlotStyle"), 1);  // colour
  for (const char* v : {"0.01", "0.1", "1"}) {
    SetText(st.forms, st.forms.At("FormExpr", "V"), v);
    window->RunMenu("mnuSimulate");
  }
  // The message is streamed only when the assertion fails, so front() is never called on an empty
  // list.
  ASSERT_TRUE(messages.empty()) << messages.front();
  window->RunMenu("mnuCurves");
  Process(100);
  QWidget* dialog = window->FormWindow("FormCurves");
  ASSERT_TRUE(dialog && dialog->isVisible());
  auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("listCurves"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  // The row is looked up on each call, so no item pointer is held across an edit that might
  // rebuild the list.
  auto item = [list](int row) { return list->topLevelItem(row); };
  EXPECT_EQ(item(1)->text(0), QStringLiteral("CV 0.1 V/s"));
  EXPECT_TRUE(item(1)->text(1).startsWith(QStringLiteral("simulation, ")));
  EXPECT_EQ(item(2)->checkState(0), Qt::Checked);

  item(1)->setCheckState(0, Qt::Unchecked);
  Process(50);
  // Rows count from 0 and the store from 1, so row 1 is curve 2.
  EXPECT_FALSE(st.curves.At(2)->visible);
  item(0)->setText(0, QStringLiteral("slow"));
  Process(50);
  EXPECT_EQ(st.curves.At(1)->name, "slow");
  EXPECT_EQ(item(0)->text(0), QStringLiteral("slow"));

  if (const char* dir = std::getenv("ZORVAN_SCREENSHOT_DIR")) {
    QDir().mkpath(QString::fromUtf8(dir));
    dialog->grab().toImage().save(QString::fromUtf8(dir) + QStringLiteral("/curves.png"));
    window->grab().toImage().save(QString::fromUtf8(dir) + QStringLiteral("/curves_main.png"));
  }

  // Ctrl+Z is Edit › Undo: the name back, then the tick.
  QAction* undo = window->MenuAction("mnuUndo");
  ASSERT_TRUE(undo && undo->isEnabled());
  EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(window->MenuAction("mnuRedo")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  undo->trigger();
  Process(50);
  EXPECT_EQ(st.curves.At(1)->name, "CV 0.01 V/s");
  undo->trigger();
  Process(50);
  EXPECT_TRUE(st.curves.At(2)->visible);
  EXPECT_EQ(item(1)->checkState(0), Qt::Checked);
  // Redo reapplies the change undone last, which is the hiding of curve 2. The rename was undone
  // first and stays undone.
  window->MenuAction("mnuRedo")->trigger();
  Process(50);
  EXPECT_FALSE(st.curves.At(2)->visible);

  // Remove acts on the selected row.
  list->setCurrentItem(item(2));
  Process(20);
  dialog->findChild<QPushButton*>(QStringLiteral("cmdCurveRemove"))->click();
  Process(50);
  EXPECT_EQ(list->topLevelItemCount(), 2);
  // Removal takes the count from 3 to 2. The hidden curve 2 still counts, because hiding leaves it
  // in the store.
  EXPECT_EQ(st.curves.curves.size(), 2u);
  EXPECT_TRUE(messages.empty());
}

// Two measured scans of one series with potentials of their own, imported
// in the desktop with Overlap: the plot window shows both, each in its colour.
TEST_F(CurveViewTest, MeasuredSeriesOverlaysInThePlotWindow) {
  QTemporaryDir dir;
  auto write = [&dir](const char* name, double e0, double de, int n, double ep) {
    const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
    std::ofstream out(path);
    out.precision(17);
    for (int k = 0; k < n; ++k) {
      // The sine shifts each potential by at most 0.0005, less than half of either step, so the
      // scan still falls steadily while its spacing is uneven. The first file runs from 0.3 to
      // about -0.1, with its peak of 1e-5 at 0.1.
      const double e = e0 + de * k + 0.0005 * std::sin(3.7 * k);
      out << e << ',' << 1e-5 * std::exp(-std::pow((e - ep) / 0.05, 2)) << '\n';
    }
    return path;
  };
  fileAnswers.push_back(write("a.csv", 0.3, -0.005, 81, 0.1));
  fileAnswers.push_back(write("b.csv", 0.1, -0.2 / 30, 61, -0.1));
  UserClick(st.forms, st.forms.At("formOption", "overlap"));
  SetListIndex(st.forms, st.forms.At("formOption", "ComboPlotStyle"), 1);  // colour
  window->RunMenu("mnuImport");
  window->RunMenu("mnuImport");
  Process(100);
  ASSERT_TRUE(messages.empty()) << messages.front();
  ASSERT_EQ(st.curves.curves.size(), 2u);
  const QImage& image = platform.Image().Image();
  int blue = 0, vermilion = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Each comparison adds 1 for a pixel whose three channel differences sum to less than 40.
      // For example, (10, 120, 190) gives 10 + 6 + 12 = 28 and counts as blue, while white gives
      // 473 and does not.
      blue += std::abs(c.red() - 0) + std::abs(c.green() - 114) + std::abs(c.blue() - 178) < 40;
      vermilion += std::abs(c.red() - 213) + std::abs(c.green() - 94) + std::abs(c.blue() - 0) < 40;
    }
  EXPECT_GT(blue, 150);
  EXPECT_GT(vermilion, 150);
  if (const char* shots = std::getenv("ZORVAN_SCREENSHOT_DIR")) {
    QDir().mkpath(QString::fromUtf8(shots));
    window->grab().toImage().save(QString::fromUtf8(shots) + QStringLiteral("/series_desktop.png"));
  }
}

}  // namespace
}  // namespace zorvan::testing
