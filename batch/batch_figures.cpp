/*
 * Puts off loading the Qt drawing module until a call needs an answer from it, and keeps the
 * drawing calls made up to then. DeferredCanvas stores each such call as an Op through Record;
 * Real runs the loader and replays the Ops in order, and later calls pass straight through.
 * MakeBatchFigures gets the module's factory from LoadFactory, whose search runs once per process,
 * while each DeferredCanvas has its own recording and its own real canvas.
 */
#include "batch/batch_figures.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "numerics/checked.h"

namespace zorvan {

namespace {

// The folder of the file (program or shared module) this code was linked
// into.
std::string OwnFolder() {
  Dl_info info{};
  // dladdr finds the loaded file that contains this function's address, so code linked into a
  // shared module gets that module's folder, not the main program's.
  if (::dladdr(reinterpret_cast<void*>(&MakeBatchFigures), &info) == 0 || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  if (path.find('/') == std::string::npos) {
    // The main program, as named on its command line: its own path.
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    // readlink writes no terminating zero, so the path takes exactly n bytes.
    path.assign(buf, static_cast<size_t>(n));
  }
  return path.substr(0, path.rfind('/'));
}

// A failed search is not repeated: the lambda still returns normally, call_once counts it as done,
// and each later call throws the stored text again.
BatchFiguresFactory LoadFactory() {
  static std::once_flag once;
  static BatchFiguresFactory factory = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    const std::string folder = OwnFolder();
    std::vector<std::string> tried;
    for (const std::string& candidate :
         {folder + "/" + kBatchFiguresModule, folder + "/../lib/zorvan/" + kBatchFiguresModule}) {
      // With RTLD_NOW a symbol that cannot be resolved fails here, where its reason can be kept in
      // tried, and not in the middle of a drawing call.
      void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = ::dlerror();
        tried.push_back(why ? why : candidate);
        continue;
      }
      // The handle stays open because factory points into the module's code.
      factory = reinterpret_cast<BatchFiguresFactory>(::dlsym(handle, kBatchFiguresFactory));
      if (factory) return;
      tried.push_back(candidate + ": no " + kBatchFiguresFactory);
    }
    failure = std::string("cannot load the figures module ") + kBatchFiguresModule + " (";
    for (size_t k = 0; k < tried.size(); ++k) failure += (k ? "; " : "") + tried[k];
    failure += ")";
  });
  if (!factory) throw RuntimeError(failure);
  return factory;
}

}  // namespace

// Const because measuring calls such as TextWidth need it, hence the mutable members. real_ is set
// last: if load_ or a replayed call throws, the recording is still there and the canvas still
// counts as not loaded.
Canvas& DeferredCanvas::Real() const {
  if (!real_) {
    Canvas& real = load_();
    for (const Op& op : ops_) Replay(op, real);
    ops_.clear();
    ops_.shrink_to_fit();
    real_ = &real;
  }
  return *real_;
}

// An Erase drops the drawing before it, so erased pictures do not pile up in memory. Window,
// Dashed, Line, Line and then Erase leaves Window, Dashed, Erase; of several Window or Dashed
// entries the last one counts.
void DeferredCanvas::Record(Op op) {
  if (op.kind == Kind::Erase) {
    // What Erase keeps: the coordinate system and the line style.
    std::optional<Op> window, dashed;
    for (const Op& o : ops_) {
      if (o.kind == Kind::Window) window = o;
      if (o.kind == Kind::Dashed) dashed = o;
    }
    ops_.clear();
    if (window) ops_.push_back(*window);
    if (dashed) ops_.push_back(*dashed);
  }
  ops_.push_back(std::move(op));
}

// Must unpack the fields just as the methods below pack them: flags travel in a as 1.0 or 0.0, a
// Pen's width in a, a Marker's size in c and its shape in h.
void DeferredCanvas::Replay(const Op& op, Canvas& to) {
  switch (op.kind) {
    case Kind::Erase:
      return to.Erase();
    case Kind::Window:
      return to.SetWindow(op.a, op.b, op.c, op.d);
    case Kind::Dashed:
      return to.SetDashed(op.a != 0.0);
    case Kind::Line:
      return to.Line(op.a, op.b, op.c, op.d);
    case Kind::Rect:
      return to.Rect(op.a, op.b, op.c, op.d);
    case Kind::Point:
      return to.Point(op.a, op.b);
    case Kind::Text:
      return to.Text(op.a, op.b, op.text);
    case Kind::Pen:
      return to.SetPen(op.colour, op.a);
    case Kind::Antialias:
      return to.SetAntialiasing(op.a != 0.0);
    case Kind::Marker:
      return to.Marker(op.a, op.b, static_cast<MarkerShape>(op.h), op.c);
    case Kind::Aligned:
      return to.AlignedText(op.a, op.b, op.text, op.h, op.v);
    case Kind::Fill:
      return to.FillRect(op.a, op.b, op.c, op.d, op.colour);
    case Kind::Clip:
      return to.SetClip(op.a, op.b, op.c, op.d);
    case Kind::NoClip:
      return to.ClearClip();
  }
}

// Each operation goes to the real canvas once there is one, into the
// recording before.
#define ZORVAN_DEFERRED(call, ...) \
  if (real_)                       \
    real_->call;                   \
  else                             \
    Record(Op{__VA_ARGS__})

void DeferredCanvas::Erase() { ZORVAN_DEFERRED(Erase(), Kind::Erase); }
void DeferredCanvas::SetWindow(double l, double t, double r, double b) {
  ZORVAN_DEFERRED(SetWindow(l, t, r, b), Kind::Window, l, t, r, b);
}
void DeferredCanvas::SetDashed(bool on) { ZORVAN_DEFERRED(SetDashed(on), Kind::Dashed, on ? 1.0 : 0.0); }
void DeferredCanvas::Line(double x1, double y1, double x2, double y2) {
  ZORVAN_DEFERRED(Line(x1, y1, x2, y2), Kind::Line, x1, y1, x2, y2);
}
void DeferredCanvas::Rect(double x1, double y1, double x2, double y2) {
  ZORVAN_DEFERRED(Rect(x1, y1, x2, y2), Kind::Rect, x1, y1, x2, y2);
}
void DeferredCanvas::Point(double x, double y) { ZORVAN_DEFERRED(Point(x, y), Kind::Point, x, y); }
void DeferredCanvas::Text(double x, double y, const std::string& text) {
  // The values fill Op in the order its fields are declared, so the zeros hold the places of c and
  // d before the text.
  ZORVAN_DEFERRED(Text(x, y, text), Kind::Text, x, y, 0, 0, text);
}
void DeferredCanvas::SetPen(Colour colour, double width) {
  ZORVAN_DEFERRED(SetPen(colour, width), Kind::Pen, width, 0, 0, 0, {}, colour);
}
void DeferredCanvas::SetAntialiasing(bool on) {
  ZORVAN_DEFERRED(SetAntialiasing(on), Kind::Antialias, on ? 1.0 : 0.0);
}
void DeferredCanvas::Marker(double x, double y, MarkerShape shape, double size) {
  ZORVAN_DEFERRED(Marker(x, y, shape, size), Kind::Marker, x, y, size, 0, {}, {}, static_cast<int>(shape));
}
void DeferredCanvas::AlignedText(double x, double y, const std::string& text, int h, int v) {
  ZORVAN_DEFERRED(AlignedText(x, y, text, h, v), Kind::Aligned, x, y, 0, 0, text, {}, h, v);
}
void DeferredCanvas::FillRect(double x1, double y1, double x2, double y2, Colour colour) {
  ZORVAN_DEFERRED(FillRect(x1, y1, x2, y2, colour), Kind::Fill, x1, y1, x2, y2, {}, colour);
}
void DeferredCanvas::SetClip(double x1, double y1, double x2, double y2) {
  ZORVAN_DEFERRED(SetClip(x1, y1, x2, y2), Kind::Clip, x1, y1, x2, y2);
}
void DeferredCanvas::ClearClip() { ZORVAN_DEFERRED(ClearClip(), Kind::NoClip); }

#undef ZORVAN_DEFERRED

std::unique_ptr<BatchFigures> MakeBatchFigures(int width, int height) {
  return std::unique_ptr<BatchFigures>(LoadFactory()(width, height));
}

}  // namespace zorvan
