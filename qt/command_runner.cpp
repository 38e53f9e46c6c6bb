/*
 * Runs a menu command on a second thread against a copy of the State, while the calling thread
 * turns a nested event loop. Whatever the command does to the screen becomes a closure in one log
 * shared by WorkerPlatform and RecordingCanvas, so text, windows and drawing keep their relative
 * order. Once the worker is joined, Run assigns the copy back member by member and replays the
 * log, or discards both on a cancel. While both threads run they share the atomic cancel flag and
 * the mutex-guarded status.
 */
#include "qt/command_runner.h"

#include <QEventLoop>
#include <QFont>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QSize>
#include <QString>
#include <QTime>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/platform.h"
#include "app/state.h"
#include "fit/marquardt.h"
#include "qt/qt_platform.h"

namespace zorvan {

namespace {

// One thing the command did to the screen, done again on the real platform
// once the command has ended.
using ScreenStep = std::function<void(State& st, QtPlatform& platform)>;

// Drawing calls are stored with their arguments and look up the real canvas only at replay.
// Measurements must be answered at once, because the layout computes with them while the command
// is still running.
class RecordingCanvas : public Canvas {
 public:
  // size and font: those the real canvas will draw with, for the layout's
  // measurements.
  RecordingCanvas(std::vector<ScreenStep>& log, QSize size, const QFont& font)
      : log_(log), size_(size), metrics_(font) {}
  void Erase() override {
    log_.push_back([](State&, QtPlatform& p) { p.PlotCanvas().Erase(); });
  }
  void SetWindow(double left, double top, double right, double bottom) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().SetWindow(left, top, right, bottom); });
  }
  void SetDashed(bool dashed) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().SetDashed(dashed); });
  }
  void Line(double x1, double y1, double x2, double y2) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().Line(x1, y1, x2, y2); });
  }
  void Rect(double x1, double y1, double x2, double y2) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().Rect(x1, y1, x2, y2); });
  }
  void Point(double x, double y) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().Point(x, y); });
  }
  // The capture copies the string itself although the parameter is a reference, so the step
  // outlives the caller's text.
  void Text(double x, double y, const std::string& text) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().Text(x, y, text); });
  }
  double PixelWidth() const override { return size_.width(); }
  double PixelHeight() const override { return size_.height(); }
  double TextWidth(const std::string& text) const override {
    return metrics_.horizontalAdvance(QString::fromStdString(text));
  }
  double TextHeight() const override { return metrics_.height(); }
  void SetPen(Colour colour, double width) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().SetPen(colour, width); });
  }
  void SetAntialiasing(bool on) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().SetAntialiasing(on); });
  }
  void Marker(double x, double y, MarkerShape shape, double size) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().Marker(x, y, shape, size); });
  }
  void AlignedText(double x, double y, const std::string& text, int h, int v) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().AlignedText(x, y, text, h, v); });
  }
  void FillRect(double x1, double y1, double x2, double y2, Colour colour) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().FillRect(x1, y1, x2, y2, colour); });
  }
  void SetClip(double x1, double y1, double x2, double y2) override {
    log_.push_back([=](State&, QtPlatform& p) { p.PlotCanvas().SetClip(x1, y1, x2, y2); });
  }
  void ClearClip() override {
    log_.push_back([](State&, QtPlatform& p) { p.PlotCanvas().ClearClip(); });
  }

 private:
  std::vector<ScreenStep>& log_;
  QSize size_;
  QFontMetricsF metrics_;
};

}  // namespace

// The worker's platform. Message boxes go to the window at once and the
// worker waits for their OK; once the command is cancelled they are dropped.
class WorkerPlatform : public Platform {
 public:
  // Run constructs this before the thread starts, so the image's size and font are read on the
  // calling thread and stay fixed for the whole command.
  WorkerPlatform(QtPlatform& gui, QObject* guiObject, const std::atomic<bool>& cancel)
      : gui_(gui),
        guiObject_(guiObject),
        cancel_(cancel),
        canvas_(log, gui.Image().Size(), gui.Image().Font()) {}

  // Declared before canvas_, which holds a reference to it and so needs it constructed first.
  std::vector<ScreenStep> log;

  std::optional<std::string> OpenFileName(const std::string&) override { return std::nullopt; }
  std::optional<std::string> SaveFileName(const std::string&) override { return std::nullopt; }
  void ResultLine(const std::string& line) override {
    log.push_back([line](State&, QtPlatform& p) { p.ResultLine(line); });
  }
  void ClearResults() override {
    log.push_back([](State&, QtPlatform& p) { p.ClearResults(); });
  }
  void RestoreResults() override {
    log.push_back([](State&, QtPlatform& p) { p.RestoreResults(); });
  }
  // The form's visible flag is set during replay because Run brings back only the controls, not
  // the forms.
  void ShowWindow(const std::string& form) override {
    log.push_back([form](State& st, QtPlatform& p) {
      if (Form* f = st.forms.FindForm(form)) f->visible = true;
      p.ShowWindow(form);
    });
  }
  void HideWindow(const std::string& form) override {
    log.push_back([form](State& st, QtPlatform& p) {
      if (Form* f = st.forms.FindForm(form)) f->visible = false;
      p.HideWindow(form);
    });
  }
  void WaitCursor(bool) override {}  // the progress bar shows that it runs
  double SecondsSinceMidnight() override { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }
  double MonotonicSeconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  Canvas& PlotCanvas() override { return canvas_; }

 protected:
  // The blocking call waits until the box is closed, which is why text may be captured by
  // reference. It must come from another thread than guiObject_'s, and that thread must be turning
  // its event loop, or it would wait forever. A cancel is noticed only before the box is
  // requested.
  void ShowMessage(const std::string& text) override {
    if (cancel_.load()) return;
    QMetaObject::invokeMethod(
        guiObject_, [this, &text] { gui_.ShowMessage(text); }, Qt::BlockingQueuedConnection);
  }

 private:
  QtPlatform& gui_;
  QObject* guiObject_;
  const std::atomic<bool>& cancel_;
  RecordingCanvas canvas_;
};

CommandRunner::CommandRunner(State& st, QtPlatform& platform, QObject* parent)
    : QObject(parent), st_(st), platform_(platform) {}

CommandRunner::~CommandRunner() = default;

bool CommandRunner::IsLong(const std::string& item) {
  return item == "mnuSimulate" || item == "mnuManualFit" || item == "mnuAutoFit" ||
         item == "mnuManualSeparate" || item == "mnuAutoSeparate";
}

// Only sets a flag; Run can be reached by it because its nested loop still delivers events.
void CommandRunner::Cancel() {
  if (running_) cancel_.store(true);
}

// Returns a copy made under the lock, so the three fields are never read halfway through an
// update.
CommandStatus CommandRunner::Status() const {
  std::lock_guard<std::mutex> lock(statusMutex_);
  return status_;
}

// One command at a time: the nested loop lets user events in, and item_, cancel_ and status_ serve
// a single command, so callers must not start another while Running().
bool CommandRunner::Run(const std::string& item) {
  running_ = true;
  item_ = item;
  cancel_.store(false);
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_ = {};
  }

  // The copy the command works on: the same forms with their handlers bound
  // to the copy, the same records.
  auto worker = std::make_unique<WorkerPlatform>(platform_, this, cancel_);
  // Declared after worker, so the State is destroyed before the platform it refers to.
  auto copy = std::make_unique<State>(*worker);
  BuildForms(*copy);
  copy->forms.forms = st_.forms.forms;
  copy->forms.controls = st_.forms.controls;
  // This list and the one that assigns back after the join must match: a member missing here
  // starts at its default, one missing there loses the command's result.
  copy->ps = st_.ps;
  copy->plot = st_.plot;
  copy->peaks = st_.peaks;
  copy->fitWork = st_.fitWork;
  copy->cs = st_.cs;
  copy->curves = st_.curves;
  copy->curveHistory = st_.curveHistory;
  copy->work = st_.work;
  copy->lastFit = st_.lastFit;
  copy->zoom = st_.zoom;
  copy->profiles = st_.profiles;
  // The flag pointers and callbacks stay in the copy and are not assigned back, so st_ never
  // refers to them.
  copy->simulationControl.cancel = &cancel_;
  copy->simulationControl.progress = [this](double fraction) {
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_.fraction = fraction;
  };
  copy->fitOptions.cancel = &cancel_;
  copy->fitOptions.progress = [this](const FitProgress& progress) {
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_.iteration = progress.iteration;
    status_.leastSquare = progress.leastSquare;
    // Clears what the last simulation left, so a fraction of 1.0 drops to 0 until simulation
    // progress is reported again.
    status_.fraction = 0.0;
  };

  emit started();
  QEventLoop loop;
  std::string failure;
  std::thread thread([&] {
    try {
      RunMenuCommand(*copy, item);
    } catch (const std::exception& e) {
      // The operations report their own failures; anything else must not end the program.
      failure = e.what();
    }
    // Queued, not called directly: if the command ends before exec() starts, the quit waits in the
    // event queue, whereas a direct quit would be lost and the loop would never return.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // Only after the join may failure, the copy and the log be read without a lock.
  thread.join();

  // Read once, so the state kept and the value returned agree. A cancel arriving after the
  // command's last check still discards its result.
  const bool cancelled = cancel_.load();
  if (!cancelled) {
    st_.ps = copy->ps;
    st_.plot = copy->plot;
    st_.peaks = copy->peaks;
    st_.fitWork = copy->fitWork;
    st_.cs = copy->cs;
    st_.curves = copy->curves;
    st_.curveHistory = copy->curveHistory;
    st_.work = copy->work;
    st_.lastFit = copy->lastFit;
    st_.zoom = copy->zoom;
    st_.profiles = std::move(copy->profiles);
    st_.forms.controls = copy->forms.controls;
    // Recorded order matters: an Erase must come before the lines drawn after it.
    for (const ScreenStep& step : worker->log) step(st_, platform_);
    // After an exception the changes made up to that point are still kept, and the message follows
    // the replayed output.
    if (!failure.empty()) platform_.Message("Error: " + failure);
  }
  // Cleared before the signal, so directly connected slots already see Running() as false.
  running_ = false;
  emit ended();
  return !cancelled;
}

}  // namespace zorvan
