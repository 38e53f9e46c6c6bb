// The batch's plot window and its files, drawn with Qt's painter. They live
// in a shared module (zorvan-batch-figures.so) that is loaded the first time
// a command draws, so that a script (or a Python call) that draws nothing
// starts and runs without Qt: no Qt library is loaded, no font is looked up.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/platform.h"

namespace zorvan {

class BatchFigures {
 public:
  virtual ~BatchFigures() = default;
  // The plot window's canvas.
  virtual Canvas& PlotCanvas() = 0;
  // The size of the picture as drawn since its last Erase.
  virtual void PictureSize(int& width, int& height) const = 0;
  // A PNG file of the picture at the window's size.
  virtual std::string PicturePng() = 0;
  // A PNG file of the whole picture (what Copy to Clipboard places).
  virtual std::string WholePng() = 0;
  // A one-page PDF file of the picture (what Print prints).
  virtual std::string PicturePdf() = 0;
  // Export Plot: see RenderPlotFile in app/platform.h; drawn in the plot
  // window's font.
  virtual bool RenderPlotFile(const std::string& format, int width, int height, double dpi,
                              const std::function<bool(Canvas&)>& draw, std::string* bytes) = 0;
};

// Loads the module (once per process) and makes a plot window of width x
// height pixels. Raises RuntimeError naming the module and the reason when
// it cannot be loaded. The module is looked for beside the program or
// Python module that holds this code, then in ../lib/zorvan/ from there.
std::unique_ptr<BatchFigures> MakeBatchFigures(int width, int height);

// The plot window's canvas until the figures are needed: records what is
// drawn (since the last Erase, with the coordinate system and line style
// that Erase keeps) without Qt; the first call that needs Qt -- a text's
// size, a pixel's coordinates, or Figures() for a file -- loads the module,
// replays the recording on its canvas, and from then on every call goes
// straight there. The classic plot measures no text, so drawing it needs no
// Qt until a figure is asked for.
class DeferredCanvas : public Canvas {
 public:
  DeferredCanvas(int width, int height, std::function<Canvas&()> load)
      : width_(width), height_(height), load_(std::move(load)) {}

  // The real canvas, loaded and brought up to date.
  Canvas& Real() const;
  bool Loaded() const { return real_ != nullptr; }

  void Erase() override;
  void SetWindow(double left, double top, double right, double bottom) override;
  void SetDashed(bool dashed) override;
  void Line(double x1, double y1, double x2, double y2) override;
  void Rect(double x1, double y1, double x2, double y2) override;
  void Point(double x, double y) override;
  void Text(double x, double y, const std::string& text) override;
  double PixelWidth() const override { return real_ ? real_->PixelWidth() : width_; }
  double PixelHeight() const override { return real_ ? real_->PixelHeight() : height_; }
  double TextWidth(const std::string& text) const override { return Real().TextWidth(text); }
  double TextHeight() const override { return Real().TextHeight(); }
  void SetPen(Colour colour, double width) override;
  void SetAntialiasing(bool on) override;
  void Marker(double x, double y, MarkerShape shape, double size) override;
  void AlignedText(double x, double y, const std::string& text, int h, int v) override;
  void FillRect(double x1, double y1, double x2, double y2, Colour colour) override;
  void SetClip(double x1, double y1, double x2, double y2) override;
  void ClearClip() override;
  bool PixelToUser(double px, double py, double& x, double& y) const override {
    return Real().PixelToUser(px, py, x, y);
  }

 private:
  enum class Kind {
    Erase,
    Window,
    Dashed,
    Line,
    Rect,
    Point,
    Text,
    Pen,
    Antialias,
    Marker,
    Aligned,
    Fill,
    Clip,
    NoClip
  };
  struct Op {
    Kind kind;
    double a = 0, b = 0, c = 0, d = 0;
    std::string text{};
    Colour colour{};
    int h = 0, v = 0;
  };
  void Record(Op op);
  static void Replay(const Op& op, Canvas& to);

  double width_, height_;
  std::function<Canvas&()> load_;
  mutable Canvas* real_ = nullptr;
  mutable std::vector<Op> ops_;
};

// The factory the module exports, by this name.
using BatchFiguresFactory = BatchFigures* (*)(int width, int height);
inline constexpr const char* kBatchFiguresFactory = "zorvan_make_batch_figures";
inline constexpr const char* kBatchFiguresModule = "zorvan-batch-figures.so";

}  // namespace zorvan
