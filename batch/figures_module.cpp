// zorvan-batch-figures.so: the batch's plot window and files on Qt's
// offscreen platform, loaded by MakeBatchFigures when a command first
// draws. It exports one function; everything else stays inside.
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <memory>

#include "batch/batch_figures.h"
#include "figures/image_canvas.h"

namespace zorvan {

namespace {

// Qt's warnings and notes (a missing runtime folder, say) are not the
// script's messages; only its critical errors reach standard error.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "Qt: %s\n", text.toLocal8Bit().constData());
}

// Makes sure a QGuiApplication exists (on the offscreen platform unless
// QT_QPA_PLATFORM names another), for drawing without a window system.
void EnsureGuiApplication() {
  // Made once, by whichever thread draws first; it lives as long as the
  // process (the static pointer keeps it reachable).
  static QCoreApplication* const app = []() -> QCoreApplication* {
    if (QCoreApplication* existing = QCoreApplication::instance()) return existing;
    qInstallMessageHandler(QuietQtMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zorvan-batch";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

QFont BatchFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  return font;
}

class QtBatchFigures : public BatchFigures {
 public:
  QtBatchFigures(int width, int height) {
    EnsureGuiApplication();
    canvas_ = std::make_unique<ImageCanvas>(QSize(width, height));
    canvas_->SetFont(BatchFont());
  }
  Canvas& PlotCanvas() override { return *canvas_; }
  void PictureSize(int& width, int& height) const override {
    width = canvas_->PictureSize().width();
    height = canvas_->PictureSize().height();
  }
  std::string PicturePng() override { return PngBytes(canvas_->Image()); }
  std::string WholePng() override { return PngBytes(canvas_->WholeImage()); }
  std::string PicturePdf() override { return PicturePdfBytes(*canvas_); }
  bool RenderPlotFile(const std::string& format, int width, int height, double dpi,
                      const std::function<bool(Canvas&)>& draw, std::string* bytes) override {
    return RenderPicture(format, width, height, dpi, canvas_->Font(), draw, bytes);
  }

 private:
  std::unique_ptr<ImageCanvas> canvas_;
};

}  // namespace

}  // namespace zorvan

extern "C" __attribute__((visibility("default"))) zorvan::BatchFigures* zorvan_make_batch_figures(
    int width, int height) {
  return new zorvan::QtBatchFigures(width, height);
}
