// The batch front end's platform: results lines go to standard output as they
// are printed, each message box to standard error as one line (and is
// counted for the exit status), and a file dialog is answered by the file
// named on the current menu line of the script (none means the user cancels).
// The plot window is an image of a fixed size in memory: Copy to Clipboard
// writes it as a PNG file and Print as a PDF file, each to the FILE of the
// menu line (without one, nothing is written).
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/platform.h"
#include "app/raster_canvas.h"

namespace zorvan {

class BatchPlatform : public Platform {
 public:
  BatchPlatform(std::ostream& out, std::ostream& err) : out(out), err(err) {}

  std::ostream& out;  // results lines and get answers
  std::ostream& err;  // message boxes and script errors
  int messageCount = 0;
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
  void CopyPlot() override;
  void PrintPlot() override;
  const RasterCanvas& Image() const { return canvas_; }

 private:
  RasterCanvas canvas_;
};

}  // namespace zorvan
