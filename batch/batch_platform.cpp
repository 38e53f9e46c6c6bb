#include "batch/batch_platform.h"

#include <QGuiApplication>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/file_report.h"

namespace zorvan {

namespace {

// Qt's warnings and notes (a missing runtime folder, say) are not the
// script's messages; only its critical errors reach standard error.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "Qt: %s\n", text.toLocal8Bit().constData());
}

QFont BatchFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  return font;
}

}  // namespace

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

BatchPlatform::BatchPlatform(std::ostream& out, std::ostream& err) : out(out), err(err) {}

BatchPlatform::~BatchPlatform() = default;

ImageCanvas& BatchPlatform::Image() {
  // Made on first use: a state whose plot is never drawn needs no Qt.
  if (!canvas_) {
    EnsureGuiApplication();
    canvas_ = std::make_unique<ImageCanvas>(QSize(kPlotWidth, kPlotHeight));
    canvas_->SetFont(BatchFont());
  }
  return *canvas_;
}

void BatchPlatform::PlotWindowSize(int& width, int& height) {
  width = canvas_ ? canvas_->PictureSize().width() : kPlotWidth;
  height = canvas_ ? canvas_->PictureSize().height() : kPlotHeight;
}

void BatchPlatform::ShowMessage(const std::string& text) {
  ++messageCount;
  // One line per message box: line breaks inside the text become blanks.
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += (ch == '\r' || ch == '\n') ? ' ' : ch;
  }
  err << messagePrefix << line << std::endl;
}

std::optional<std::string> BatchPlatform::OpenFileName(const std::string&) {
  auto answer = std::move(fileAnswer);
  fileAnswer.reset();
  return answer;
}

std::optional<std::string> BatchPlatform::SaveFileName(const std::string& filter) {
  return OpenFileName(filter);
}

void BatchPlatform::CopyPlot() {
  if (auto file = std::move(fileAnswer)) WriteFileOrReport(*this, *file, PngBytes(Image().WholeImage()));
  fileAnswer.reset();
}

void BatchPlatform::PrintPlot() {
  if (auto file = std::move(fileAnswer)) WriteFileOrReport(*this, *file, PicturePdfBytes(Image()));
  fileAnswer.reset();
}

bool BatchPlatform::RenderPlotFile(const std::string& format, int width, int height, double dpi,
                                   const std::function<bool(Canvas&)>& draw, std::string* bytes) {
  return RenderPicture(format, width, height, dpi, Image().Font(), draw, bytes);
}

void BatchPlatform::OutLine(const std::string& line) {
  errno = 0;
  out << line << std::endl;
  if (!out && !outFailed) {
    outFailed = true;
    if (!outError) outError = errno;
  }
}

void BatchPlatform::ResultLine(const std::string& line) { OutLine(line); }

double BatchPlatform::SecondsSinceMidnight() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double fraction = duration<double>(now.time_since_epoch()).count() - static_cast<double>(t);
  if (fraction < 0.0 || fraction >= 1.0) fraction = 0.0;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

double BatchPlatform::MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zorvan
