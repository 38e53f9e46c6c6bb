// The batch front end's platform: results lines go to standard output as they
// are printed, each message box to standard error as one line (and is
// counted for the exit status), and a file dialog is answered by the file
// named on the current menu line of the script (none means the user cancels).
// The plot window is a picture of a fixed size in memory, drawn with Qt's
// painter on the offscreen platform as the desktop draws it (by the figures
// module, loaded when the plot is first drawn): Copy to
// Clipboard writes the whole picture as a PNG file, Print prints it into a
// PDF file and Export Plot writes PNG, SVG or PDF, each to the FILE of the
// menu line (without one, nothing is written).
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/platform.h"
#include "batch/batch_figures.h"

namespace zorvan {

class BatchPlatform : public Platform {
 public:
  // The batch plot window's fixed size, in pixels.
  static constexpr int kPlotWidth = 800;
  static constexpr int kPlotHeight = 550;

  BatchPlatform(std::ostream& out, std::ostream& err);
  ~BatchPlatform() override;
  BatchPlatform(const BatchPlatform&) = delete;
  BatchPlatform& operator=(const BatchPlatform&) = delete;

  std::ostream& out;  // results lines and get answers
  std::ostream& err;  // message boxes and script errors
  int messageCount = 0;
  // Whether a write to out failed, and errno of the first that failed (0:
  // the system gave no reason).
  bool outFailed = false;
  int outError = 0;
  // Writes one line to out, noting a failure.
  void OutLine(const std::string& line);
  // Written before each message box's text: the script line it comes from.
  std::string messagePrefix;
  // The file chosen in the next file dialog; the dialog consumes it. Set by
  // the script runner from the FILE of a menu line.
  std::optional<std::string> fileAnswer;

  void ShowMessage(const std::string& text) override;
  std::optional<std::string> OpenFileName(const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& filter) override;
  void ResultLine(const std::string& line) override;
  void ClearResults() override {}
  void ShowWindow(const std::string&) override {}
  void HideWindow(const std::string&) override {}
  void WaitCursor(bool) override {}
  double SecondsSinceMidnight() override;
  double MonotonicSeconds() override;
  Canvas& PlotCanvas() override { return canvas_; }
  void PlotWindowSize(int& width, int& height) override;
  void CopyPlot() override;
  void PrintPlot() override;
  bool RenderPlotFile(const std::string& format, int width, int height, double dpi,
                      const std::function<bool(Canvas&)>& draw, std::string* bytes) override;
  // The plot window and its files (loads the figures module).
  BatchFigures& Figures();
  bool FiguresLoaded() const { return figures_ != nullptr; }

 private:
  std::unique_ptr<BatchFigures> figures_;
  DeferredCanvas canvas_;
};

}  // namespace zorvan
