// The platform: what the application needs from the window system. There is a
// Qt implementation (qt/qt_platform.h), a batch implementation
// (batch/batch_platform.h) and a recording one for tests
// (app/recording_platform.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan {

struct ImportOptions;

// A drawing surface with a user coordinate system. The desktop's worker
// thread records these calls and draws them afterwards
// (qt/command_runner.cpp): a new operation is recorded there too.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Erase() = 0;
  // Maps the window so that its left edge is x = left, its right edge x =
  // right, its top edge y = top and its bottom edge y = bottom.
  virtual void SetWindow(double left, double top, double right, double bottom) = 0;
  virtual void SetDashed(bool dashed) = 0;
  virtual void Line(double x1, double y1, double x2, double y2) = 0;
  virtual void Rect(double x1, double y1, double x2, double y2) = 0;  // outline
  virtual void Point(double x, double y) = 0;
  virtual void Text(double x, double y, const std::string& text) = 0;  // top-left corner at (x, y)
};

class Platform {
 public:
  virtual ~Platform() = default;
  // A message box with OK. While repeats are quiet, a text already shown
  // since they became quiet is not shown again: a fit runs its simulation
  // dozens of times an iteration, and one failing parameter region would
  // otherwise ask for an OK on the same message for every run.
  void Message(const std::string& text) {
    if (quietRepeats_) {
      for (const std::string& shown : shownQuietly_)
        if (shown == text) return;
      shownQuietly_.push_back(text);
    }
    ShowMessage(text);
  }
  void QuietRepeats(bool on) {
    quietRepeats_ = on;
    shownQuietly_.clear();
  }
  // The common file dialog; nullopt when the user cancels. filter is a
  // "description|pattern|..." text.
  virtual std::optional<std::string> OpenFileName(const std::string& filter) = 0;
  virtual std::optional<std::string> SaveFileName(const std::string& filter) = 0;
  // Import Data's preview of the chosen file's bytes, where the user may
  // change the options; false when the user cancels. Without a preview the
  // options stand as the import dialog's data holds them.
  virtual bool ReviewImport(std::string_view /*bytes*/, ImportOptions& /*options*/) { return true; }
  virtual void ResultLine(const std::string& line) = 0;  // one line in the results window
  virtual void ClearResults() = 0;
  virtual void ShowWindow(const std::string& form) = 0;
  virtual void HideWindow(const std::string& form) = 0;
  virtual void WaitCursor(bool on) = 0;
  // Seconds since midnight (the fit report's clock) and a clock that only
  // moves forward (for durations).
  virtual double SecondsSinceMidnight() = 0;
  virtual double MonotonicSeconds() = 0;
  virtual Canvas& PlotCanvas() = 0;
  // Copy to Clipboard: empties the clipboard and places the plot window's
  // persistent image on it as a bitmap.
  virtual void CopyPlot() {}
  // Print: prints the plot window as it shows it (the desktop asks where in
  // the print dialog).
  virtual void PrintPlot() {}
  // A session file was saved or opened (the desktop keeps a recent-files list).
  virtual void SessionUsed(const std::string& /*path*/) {}

 protected:
  virtual void ShowMessage(const std::string& text) = 0;

 private:
  bool quietRepeats_ = false;
  std::vector<std::string> shownQuietly_;
};

}  // namespace zorvan
