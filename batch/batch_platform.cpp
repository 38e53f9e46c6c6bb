/*
 * Answers the platform calls of a script run without a screen: text goes to two streams, file
 * dialogs take the name in fileAnswer, and pictures come from the figures module. Drawing goes to
 * canvas_, which loads figures_ through the constructor's lambda when first needed.
 */
#include "batch/batch_platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/file_report.h"

namespace zorvan {

// The lambda keeps this and runs only on a later call of Real, when figures_ exists; figures_ is
// declared before canvas_ and so outlives it.
BatchPlatform::BatchPlatform(std::ostream& out, std::ostream& err)
    : out(out), err(err), canvas_(kPlotWidth, kPlotHeight, [this]() -> Canvas& {
        if (!figures_) figures_ = MakeBatchFigures(kPlotWidth, kPlotHeight);
        return figures_->PlotCanvas();
      }) {}

BatchPlatform::~BatchPlatform() = default;

BatchFigures& BatchPlatform::Figures() {
  // Loaded on first use, with what was drawn so far: a state whose plot is
  // never looked at needs no Qt.
  canvas_.Real();
  // Not null here: Real has either run the loader or thrown.
  return *figures_;
}

void BatchPlatform::PlotWindowSize(int& width, int& height) {
  width = kPlotWidth;
  height = kPlotHeight;
  if (figures_) figures_->PictureSize(width, height);
}

void BatchPlatform::ShowMessage(const std::string& text) {
  ++messageCount;
  // One line per message box: line breaks inside the text become blanks.
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    // Skips the CR of a CR LF pair so that it gives one blank, not two.
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += (ch == '\r' || ch == '\n') ? ' ' : ch;
  }
  err << messagePrefix << line << std::endl;
}

std::optional<std::string> BatchPlatform::OpenFileName(const std::string&) {
  auto answer = std::move(fileAnswer);
  // A moved-from optional still holds a value, so without the reset the next dialog would get an
  // answer too.
  fileAnswer.reset();
  return answer;
}

std::optional<std::string> BatchPlatform::SaveFileName(const std::string& filter) {
  return OpenFileName(filter);
}

void BatchPlatform::CopyPlot() {
  if (auto file = std::move(fileAnswer)) WriteFileOrReport(*this, *file, Figures().WholePng());
  fileAnswer.reset();
}

void BatchPlatform::PrintPlot() {
  if (auto file = std::move(fileAnswer)) WriteFileOrReport(*this, *file, Figures().PicturePdf());
  fileAnswer.reset();
}

bool BatchPlatform::RenderPlotFile(const std::string& format, int width, int height, double dpi,
                                   const std::function<bool(Canvas&)>& draw, std::string* bytes) {
  return Figures().RenderPlotFile(format, width, height, dpi, draw, bytes);
}

void BatchPlatform::OutLine(const std::string& line) {
  // Clears an older errno so that a failed write is not given a stale reason; endl flushes, which
  // brings a failure out at this line.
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
  // A time_t conversion that rounds up would make the fraction negative. 13:30:15.25 gives 46800 +
  // 1800 + 15 + 0.25 = 48615.25.
  if (fraction < 0.0 || fraction >= 1.0) fraction = 0.0;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

double BatchPlatform::MonotonicSeconds() {
  using namespace std::chrono;
  // The steady clock has no fixed zero, so only differences between two calls mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zorvan
