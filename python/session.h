// The Python module's working state: one State with its own platform, driven
// by the batch language and the menu commands exactly as zorvan-batch drives
// them. Nothing here knows Python, so each call can run without the
// interpreter's lock, and every Session is independent of every other.
#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/state.h"
#include "batch/batch_platform.h"

namespace zorvan {

// The streams of a session's platform, constructed before the platform that
// writes into them.
struct SessionStreams {
  std::ostringstream outText, errText;
};

// The batch platform, which additionally keeps each message box's text and
// the results window's current lines (Clear empties the window, as on
// screen; the batch's standard output keeps everything).
class SessionPlatform : private SessionStreams, public BatchPlatform {
 public:
  explicit SessionPlatform(bool drawing) : BatchPlatform(outText, errText), drawing_(drawing) {}

  std::vector<std::string> messages;
  std::vector<std::string> window;

  std::string Out() const { return outText.str(); }
  std::string Err() const { return errText.str(); }

  void ShowMessage(const std::string& text) override;
  void ResultLine(const std::string& line) override;
  void ClearResults() override { window.clear(); }
  Canvas& PlotCanvas() override;

 private:
  // A canvas that draws nothing, for sessions whose plot nobody looks at.
  class NullCanvas : public Canvas {
   public:
    void Erase() override {}
    void SetWindow(double, double, double, double) override {}
    void SetDashed(bool) override {}
    void Line(double, double, double, double) override {}
    void Rect(double, double, double, double) override {}
    void Point(double, double) override {}
    void Text(double, double, const std::string&) override {}
  };
  bool drawing_;
  NullCanvas null_;
};

// A curve: potentials and values of the same length.
struct Curve {
  std::vector<double> e, i;
};

struct Peak {
  double e = 0.0, i = 0.0;
};

class Session {
 public:
  // drawing: whether plot commands draw into the batch's in-memory image
  // (needed only by mnuCopyto and mnuPrint).
  explicit Session(bool drawing = false);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Makes this session a fresh one, as if just constructed: a new platform
  // and a new State built in the memory of the old ones. A State is large
  // (the curve store and work tables), and allocating it afresh for every
  // call costs more than a short simulation, several times more where
  // the allocator hands large blocks back to the system at once (as Dask's
  // workers set it to do).
  void Reset();

  // Runs script text as zorvan-batch runs a script file; returns its exit
  // status. On status 2, ScriptError() is the reason and ErrorLine() the
  // line's number.
  int Run(const std::string& script);
  std::string ScriptError() const { return scriptError_; }
  long ErrorLine() const { return errorLine_; }

  // Runs one menu command as chosen from the menu, with file as the answer
  // of the file dialog it opens (none: the user cancels). Returns false for
  // an unknown or unbuilt item (nothing runs). Unlike a script line it does
  // not check that the item is enabled: the module chooses only items that
  // are (Import Data always is).
  bool Menu(const std::string& item, const std::optional<std::string>& file = std::nullopt);

  // Puts a curve into the store as Import Data puts a file's points there,
  // then draws it and opens the Display and Analysis menus, as the Import
  // Data command does. Raises std::invalid_argument for lengths that differ,
  // no point or more points than the store holds, or a value that is not a
  // finite number.
  void LoadCurve(const std::vector<double>& e, const std::vector<double>& i);

  // The current curve of the store over the analysed range
  // FirstIndex..LastIndex, as Export Data writes it; empty when there is none.
  Curve CurrentCurve() const;
  // A curve slot (1..5) over the same range.
  Curve Slot(int slot) const;
  // The times (s) of the current curve's points over the same range, where
  // the curve's record knows them (empty otherwise), and what is known of
  // its origin: a file's header facts, in the order the import gave them.
  std::vector<double> CurrentTimes();
  std::vector<std::pair<std::string, std::string>> CurrentFacts();

  // What Import Data would read from the file with the import dialog's
  // settings: the points of the chosen cycle and the thinning it would
  // apply (every keepEvery-th point kept); error says why it cannot be read.
  struct ImportCheck {
    int readPoints = 0;
    int keptPoints = 0;
    int keepEvery = 1;
    std::string error;
  };
  ImportCheck CheckImport(const std::string& path);

  // The peaks Find Peak recorded for curve slot c.
  std::vector<Peak> Peaks(int c) const;

  // The text, value, visibility and enabled flag of a control (qualified
  // or bare name); false when there is no such control.
  struct ControlState {
    std::string text;
    int value = 0;
    bool visible = false, enabled = false, locked = false;
  };
  bool Inspect(const std::string& name, ControlState& out);

  State& St() { return *state_; }
  SessionPlatform& Platform() { return *platform_; }

 private:
  bool drawing_;
  std::unique_ptr<SessionPlatform> platform_;
  std::unique_ptr<State> state_;
  std::string scriptError_;
  long errorLine_ = 0;
};

// What one script of RunScripts left: its exit status (with the reason and
// line of a status 2; -1 with the description of an exception the run
// raised), the message boxes it showed, the current curve as
// Session::CurrentCurve gives it, and the last simulation's estimated error
// (none in the classic setting).
struct ScriptOutcome {
  int status = 0;
  std::string scriptError;
  long errorLine = 0;
  std::vector<std::string> messages;
  Curve curve;
  std::optional<double> estimatedError;
};

// Runs every script on a fresh session, as many at once as `threads` (0 or
// less: one per hardware thread; never more than there are scripts), each
// thread reusing one session for the scripts it takes; the outcomes in the
// scripts' order, each exactly that of the script run alone.
std::vector<ScriptOutcome> RunScripts(const std::vector<std::string>& scripts, int threads);

}  // namespace zorvan
