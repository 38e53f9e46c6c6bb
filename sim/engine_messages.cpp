// The digital engine still shows its messages through a platform; this
// adapter hands them to the driver's callback instead, so that nothing above
// the engine needs a platform. It goes once the engine reports its stop as a
// result of its own.
#include "sim/engine_messages.h"

#include "app/platform.h"  // the one use of the platform below app/, with the engine's
#include "sim/digital_engine.h"

namespace zorvan {

namespace {

class NoCanvas : public Canvas {
 public:
  void Erase() override {}
  void SetWindow(double, double, double, double) override {}
  void SetDashed(bool) override {}
  void Line(double, double, double, double) override {}
  void Rect(double, double, double, double) override {}
  void Point(double, double) override {}
  void Text(double, double, const std::string&) override {}
};

class MessageForwarder : public Platform {
 public:
  explicit MessageForwarder(const std::function<void(const std::string&)>& report) : report_(report) {}
  std::optional<std::string> OpenFileName(const std::string&) override { return std::nullopt; }
  std::optional<std::string> SaveFileName(const std::string&) override { return std::nullopt; }
  void ResultLine(const std::string&) override {}
  void ClearResults() override {}
  void ShowWindow(const std::string&) override {}
  void HideWindow(const std::string&) override {}
  void WaitCursor(bool) override {}
  double SecondsSinceMidnight() override { return 0; }
  double MonotonicSeconds() override { return 0; }
  Canvas& PlotCanvas() override { return canvas_; }

 protected:
  void ShowMessage(const std::string& text) override {
    if (report_) report_(text);
  }

 private:
  const std::function<void(const std::string&)>& report_;
  NoCanvas canvas_;
};

}  // namespace

void RunDigitalEngine(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                      WorkTables& work, const std::function<void(const std::string&)>& report) {
  MessageForwarder forwarder(report);
  DigitalSimulate(ps, ru, eData, work, &forwarder);
}

}  // namespace zorvan
