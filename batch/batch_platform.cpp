#include "batch/batch_platform.h"

#include <chrono>
#include <ctime>

#include "app/file_report.h"

namespace zorvan {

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
  err << line << std::endl;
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
  if (auto file = std::move(fileAnswer)) WriteFileOrReport(*this, *file, PngFile(canvas_));
  fileAnswer.reset();
}

void BatchPlatform::PrintPlot() {
  if (auto file = std::move(fileAnswer)) WriteFileOrReport(*this, *file, PdfFile(canvas_));
  fileAnswer.reset();
}

void BatchPlatform::ResultLine(const std::string& line) { out << line << std::endl; }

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
