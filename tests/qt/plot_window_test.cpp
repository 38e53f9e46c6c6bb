// The plot window with the mouse: a dragged rectangle zooms to the data under
// it, the wheel zooms about the pointer, a double-click goes back, and the
// status bar shows the pointer's E and I; Export Plot from the menu.
#include "qt/plot_window.h"

#include <QFile>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "app/commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "figures/image_canvas.h"
#include "qt_fixture.h"

namespace zorvan::testing {
namespace {

class PlotWindowTest : public QtFixture {
 protected:
  PlotWindow* plot = nullptr;

  void SetUp() override {
    QtFixture::SetUp();
    SetListIndex(st.forms, st.forms.At("formOption", "ComboPlotStyle"), 1);  // colour
    FillCv();
    window->RunMenu("mnuPlot");
    plot = window->Plot();
    plot->RedrawNowIfResized();
    Process(20);
    ASSERT_TRUE(messages.empty());
  }

  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), plot->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &e);
  }
};

TEST_F(PlotWindowTest, DragZoomsToTheRectangleAndDoubleClickResets) {
  const QPoint a(plot->width() / 3, plot->height() / 4), b(plot->width() / 2, plot->height() / 2);
  double ax, ay, bx, by;
  ASSERT_TRUE(plot->ToData(a, ax, ay));
  ASSERT_TRUE(plot->ToData(b, bx, by));
  // X direction + -> -: the left corner has the higher potential.
  EXPECT_GT(ax, bx);
  EXPECT_GT(ay, by);

  Mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(st.zoom.on);
  EXPECT_DOUBLE_EQ(st.zoom.xMin, bx);
  EXPECT_DOUBLE_EQ(st.zoom.xMax, ax);
  EXPECT_DOUBLE_EQ(st.zoom.yMin, by);
  EXPECT_DOUBLE_EQ(st.zoom.yMax, ay);

  // The zoomed picture puts the rectangle's corners at the frame's corners:
  // a point in the middle of the rectangle now lies in the middle of the
  // frame, well inside the window.
  double mx, my;
  ASSERT_TRUE(plot->ToData(QPoint(plot->width() / 2, plot->height() / 2), mx, my));
  EXPECT_GT(mx, bx);
  EXPECT_LT(mx, ax);
  EXPECT_GT(my, by);
  EXPECT_LT(my, ay);

  // A click without a drag is no zoom.
  const PlotZoom before = st.zoom;
  Mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, a + QPoint(2, 1), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(st.zoom.xMin, before.xMin);
  EXPECT_EQ(st.zoom.yMax, before.yMax);

  Mouse(QEvent::MouseButtonDblClick, a, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(st.zoom.on);
  EXPECT_NEAR(st.zoom.shownXMax, 0.3, 1e-12);  // the whole curve again
}

TEST_F(PlotWindowTest, ExportPlotFromTheMenuWritesTheChosenSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string png = dir.filePath(QStringLiteral("plot.png")).toStdString();
  int proposedWidth = 0;
  platform.exportSizeSink = [&](int& w, int& h, double& dpi) {
    proposedWidth = w;  // the window's size is proposed
    w = 900, h = 600, dpi = 150;
    return true;
  };
  fileAnswers.push_back(png);
  EnableDataMenus(st);
  window->SyncFromModel();
  window->MenuAction("mnuExportPlot")->trigger();
  ASSERT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(proposedWidth, platform.Image().PictureSize().width());
  const QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.size(), QSize(900, 600));
  EXPECT_GT(InkShare(image), 0.005);

  // The next export proposes the size chosen last.
  int proposedHeight = 0;
  double proposedDpi = 0;
  platform.exportSizeSink = [&](int& w, int& h, double& dpi) {
    proposedWidth = w, proposedHeight = h, proposedDpi = dpi;
    return false;
  };
  window->MenuAction("mnuExportPlot")->trigger();
  EXPECT_EQ(proposedWidth, 900);
  EXPECT_EQ(proposedHeight, 600);
  EXPECT_EQ(proposedDpi, 150);

  // Cancelling the size dialog asks for no file and writes nothing.
  platform.exportSizeSink = [](int&, int&, double&) { return false; };
  const size_t filters = fileFilters.size();
  window->MenuAction("mnuExportPlot")->trigger();
  EXPECT_EQ(fileFilters.size(), filters);
}

TEST_F(PlotWindowTest, WheelZoomsAboutThePointerAndTheStatusBarShowsIt) {
  const QPoint p(plot->width() / 2, plot->height() / 3);
  double x, y;
  ASSERT_TRUE(plot->ToData(p, x, y));
  const double width = st.zoom.shownXMax - st.zoom.shownXMin;
  const double ratioX = (st.zoom.shownXMax - x) / width;
  const double ratioY = (st.zoom.shownYMax - y) / (st.zoom.shownYMax - st.zoom.shownYMin);
  QWheelEvent wheel(QPointF(p), plot->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(plot, &wheel);
  ASSERT_TRUE(st.zoom.on);
  EXPECT_NEAR(st.zoom.xMax - st.zoom.xMin, 0.8 * width, 1e-12);
  // The point under the pointer keeps its place in the range.
  EXPECT_NEAR((st.zoom.xMax - x) / (st.zoom.xMax - st.zoom.xMin), ratioX, 1e-9);
  EXPECT_NEAR((st.zoom.yMax - y) / (st.zoom.yMax - st.zoom.yMin), ratioY, 1e-9);

  Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
  const QString status = window->statusBar()->currentMessage();
  EXPECT_TRUE(status.startsWith(QStringLiteral("E = "))) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("I = "))) << status.toStdString();
}

}  // namespace
}  // namespace zorvan::testing
