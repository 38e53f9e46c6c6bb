// The platform: what the application needs from the window system. There is a
// Qt implementation (qt/qt_platform.h), a batch implementation
// (batch/batch_platform.h) and a recording one for tests
// (app/recording_platform.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan {

struct ImportOptions;

// A colour of the drawing, 8 bits per channel.
struct Colour {
  int r = 0, g = 0, b = 0;
};

// A drawing surface with a user coordinate system. The classic plot uses
// only the first group of operations (black lines one pixel wide, the
// window's font); the readable style also chooses colours, markers, aligned
// texts and a clip rectangle. A surface that cannot do these falls back to
// the classic operations. The desktop's worker thread records these calls
// and draws them afterwards (qt/command_runner.cpp), and the batch records
// them until it loads Qt (batch/batch_figures.cpp): a new operation is
// recorded in both.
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

  // The surface's size in pixels.
  virtual double PixelWidth() const { return 640; }
  virtual double PixelHeight() const { return 440; }
  // Width of a text and height of a line of text, in pixels.
  virtual double TextWidth(const std::string& text) const { return 7.0 * static_cast<double>(text.size()); }
  virtual double TextHeight() const { return 14; }
  // Pen colour and width in pixels (until changed: black, 1), and smoothed
  // edges.
  virtual void SetPen(Colour, double) {}
  virtual void SetAntialiasing(bool) {}
  enum class MarkerShape { Circle, Square, Triangle, Diamond, Cross };
  // A marker of the given size in pixels centred on (x, y).
  virtual void Marker(double x, double y, MarkerShape, double) { Point(x, y); }
  // A text placed by its anchor: h -1 left, 0 centre, 1 right edge at x;
  // v -1 top, 0 middle, 1 bottom at y.
  virtual void AlignedText(double x, double y, const std::string& text, int h, int v) {
    (void)h;
    (void)v;
    Text(x, y, text);
  }
  // A filled rectangle without outline.
  virtual void FillRect(double, double, double, double, Colour) {}
  // Later lines, points and markers are clipped to the rectangle (user
  // coordinates); ClearClip lifts it.
  virtual void SetClip(double, double, double, double) {}
  virtual void ClearClip() {}
  // The user coordinates of a pixel under the current window; false while
  // the surface has no window.
  virtual bool PixelToUser(double, double, double&, double&) const { return false; }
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
  // Puts back the lines the last ClearResults erased, in place of what was
  // printed since (a command that failed keeps the window as it was); a
  // front end that prints as it goes (the batch) cannot.
  virtual void RestoreResults() {}
  virtual void ShowWindow(const std::string& form) = 0;
  virtual void HideWindow(const std::string& form) = 0;
  virtual void WaitCursor(bool on) = 0;
  // Seconds since midnight (the fit report's clock) and a clock that only
  // moves forward (for durations).
  virtual double SecondsSinceMidnight() = 0;
  virtual double MonotonicSeconds() = 0;
  virtual Canvas& PlotCanvas() = 0;
  // The Profiles window's surface, or nullptr where the front end has no
  // such window (the profiles are then only exported).
  virtual Canvas* ProfilesCanvas() { return nullptr; }
  // Copy to Clipboard: empties the clipboard and places the plot window's
  // persistent image on it as a bitmap.
  virtual void CopyPlot() {}
  // Print: prints the plot window as it shows it (the desktop asks where in
  // the print dialog).
  virtual void PrintPlot() {}
  // Export Plot: draws the plot with draw on a surface of width x height
  // pixels at dpi dots per inch and encodes it into *bytes as a file of the
  // format "png", "svg" or "pdf". False when draw had nothing to draw or the
  // front end cannot encode figures (it has said so).
  virtual bool RenderPlotFile(const std::string& format, int width, int height, double dpi,
                              const std::function<bool(Canvas&)>& draw, std::string* bytes) {
    (void)format, (void)width, (void)height, (void)dpi, (void)draw, (void)bytes;
    Message("Export Plot: this front end cannot draw figures.");
    return false;
  }
  // Export Plot's size dialog, filled with the size and resolution to
  // propose; false when the user cancels. Without a dialog the proposal
  // stands.
  virtual bool AskExportSize(int& width, int& height, double& dpi) {
    (void)width, (void)height, (void)dpi;
    return true;
  }
  // The plot window's size in pixels (the default size of an export).
  virtual void PlotWindowSize(int& width, int& height) {
    width = static_cast<int>(PlotCanvas().PixelWidth());
    height = static_cast<int>(PlotCanvas().PixelHeight());
  }
  // A session file was saved or opened (the desktop keeps a recent-files list).
  virtual void SessionUsed(const std::string& /*path*/) {}

 protected:
  virtual void ShowMessage(const std::string& text) = 0;

 private:
  bool quietRepeats_ = false;
  std::vector<std::string> shownQuietly_;
};

}  // namespace zorvan
