#include "python/session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/curve_commands.h"
#include "app/forms_model.h"
#include "app/import_dialog.h"
#include "app/plot.h"
#include "batch/batch_script.h"
#include "params/core.h"
#include "params/curve_import.h"
#include "params/number_text.h"
#include "sim/driver.h"

namespace zorvan {

void SessionPlatform::ShowMessage(const std::string& text) {
  messages.push_back(text);
  BatchPlatform::ShowMessage(text);
}

void SessionPlatform::ResultLine(const std::string& line) {
  window.push_back(line);
  BatchPlatform::ResultLine(line);
}

Canvas& SessionPlatform::PlotCanvas() {
  if (drawing_) return BatchPlatform::PlotCanvas();
  return null_;
}

Session::Session(bool drawing)
    : drawing_(drawing),
      platform_(std::make_unique<SessionPlatform>(drawing)),
      state_(std::make_unique<State>(*platform_)) {
  InitState(*state_);
}

namespace {

// A State as the start-up leaves it, built once: a reset copies it instead
// of building every window and control again, which costs more than a
// short simulation. Only read after it is built, so threads share it.
struct PristineState {
  SessionPlatform platform{false};
  State state{platform};
  PristineState() { InitState(state); }
};

const State& Pristine() {
  static const PristineState pristine;
  return pristine.state;
}

}  // namespace

void Session::Reset() {
  platform_->~SessionPlatform();
  new (platform_.get()) SessionPlatform(drawing_);
  // Every member of the State but its platform reference, which names the
  // platform just made afresh in the same place. The copies reuse the
  // memory of the previous call's tables, controls and names.
  const State& pristine = Pristine();
  State& st = *state_;
  st.ps = pristine.ps;
  st.cs = pristine.cs;
  st.work = pristine.work;
  st.forms = pristine.forms;
  InstallFormHandlers(st);  // the copied handlers would act on the pristine state
  scriptError_.clear();
  errorLine_ = 0;
}

int Session::Run(const std::string& script) {
  std::istringstream in(script);
  const size_t errBefore = platform_->Err().size();
  const int status = RunBatchScript(*state_, *platform_, in);
  scriptError_.clear();
  errorLine_ = 0;
  if (status == 2) {
    // The reason is the last line the script runner wrote: "line N: why".
    std::string err = platform_->Err().substr(errBefore);
    while (!err.empty() && err.back() == '\n') err.pop_back();
    const size_t start = err.rfind('\n');
    std::string last = start == std::string::npos ? err : err.substr(start + 1);
    if (last.rfind("line ", 0) == 0) {
      char* end = nullptr;
      const long n = std::strtol(last.c_str() + 5, &end, 10);
      if (end && end[0] == ':' && end[1] == ' ') {
        errorLine_ = n;
        last = std::string(end + 2);
      }
    }
    scriptError_ = last;
  }
  return status;
}

bool Session::Menu(const std::string& item, const std::optional<std::string>& file) {
  platform_->fileAnswer = file;
  const CommandResult r = RunMenuCommand(*state_, item);
  platform_->fileAnswer.reset();
  return r == CommandResult::Done;
}

void Session::LoadCurve(const std::vector<double>& e, const std::vector<double>& i) {
  if (e.size() != i.size())
    throw std::invalid_argument("E and I differ in length (" + std::to_string(e.size()) + " and " +
                                std::to_string(i.size()) + " points)");
  if (e.empty()) throw std::invalid_argument("the curve has no point");
  // As Import Data: without a second point the E step would come from the store.
  if (e.size() == 1) throw std::invalid_argument("the curve has only one point; a curve needs two or more");
  if (e.size() > static_cast<size_t>(kMaxPoints))
    throw std::invalid_argument("the curve has " + std::to_string(e.size()) + " points; at most " +
                                std::to_string(kMaxPoints) + " fit into the store");
  for (size_t k = 0; k < e.size(); ++k) {
    if (!std::isfinite(e[k]))
      throw std::invalid_argument("E[" + std::to_string(k) + "] is not a finite number");
    if (!std::isfinite(i[k]))
      throw std::invalid_argument("I[" + std::to_string(k) + "] is not a finite number");
  }

  // The Import Data worker's bookkeeping, with the points taken from memory
  // instead of a file.
  State& st = *state_;
  ParameterSet& ps = st.ps;
  // A step Undo can take back, as the import is.
  auto before = BeginCurveStep(st);
  AdvanceCurveSlot(st);
  st.work.storeFromWork = false;
  const int target = AsInt(st.cs.TargetCurve);
  const int n = static_cast<int>(e.size());
  for (int k = 1; k <= n; ++k) {
    st.cs.EData(k) = e[k - 1];
    st.cs.IData(k, target) = i[k - 1];
  }
  // Measured, as an imported curve is: a fit runs it on its own potentials.
  st.cs.SetTag(target, CurveTag{"", true, 1.0, ""});
  try {
    ps.NData = n;
    const double step = Finite(MedianStep(st.cs.EData, AsInt(ps.NData)));
    platform_->ResultLine((PrintLine() << "Number of data point = " << ',' << ps.NData).str());
    platform_->ResultLine((PrintLine() << "E step = " << ',' << step).str());
    ps.FirstIndex = 1;
    ps.LastIndex = ps.NData;
    SetText(st.forms, st.forms.At("FormExpr", "Estart"), PlainNumber(st.cs.EData(1)));
    SetText(st.forms, st.forms.At("FormExpr", "Estep"), PlainNumber(step));
  } catch (const RuntimeError& err) {
    platform_->Message(std::string("ReadData Error: ") + err.Description());
    return;
  }
  // What the Import Data command does after a successful read.
  NoteImport(st, target, "", {{"source", "memory"}});
  DrawPlot(st);
  ShowForm(st, "FormResult");
  EnableDataMenus(st);
  EndCurveStep(st, std::move(before));
}

Curve Session::Slot(int slot) const {
  const ParameterSet& ps = state_->ps;
  Curve c;
  const int first = std::max(AsInt(ps.FirstIndex), 1);
  const int last = std::min({AsInt(ps.LastIndex), AsInt(ps.NData), kMaxPoints});
  if (first > last || slot < 1 || slot > kMaxCurves) return c;
  c.e.reserve(static_cast<size_t>(last - first + 1));
  c.i.reserve(static_cast<size_t>(last - first + 1));
  for (int k = first; k <= last; ++k) {
    c.e.push_back(state_->cs.EData(k));
    c.i.push_back(state_->cs.IData(k, slot));
  }
  return c;
}

Curve Session::CurrentCurve() const { return Slot(AsInt(state_->cs.CurrentCurve)); }

std::vector<double> Session::CurrentTimes() {
  const ParameterSet& ps = state_->ps;
  const CurveRecord* r = state_->curves.BoundTo(AsInt(state_->cs.CurrentCurve));
  const int first = std::max(AsInt(ps.FirstIndex), 1);
  const int last = std::min({AsInt(ps.LastIndex), AsInt(ps.NData), kMaxPoints});
  if (!r || first > last || r->t.size() != r->e.size() || r->t.size() < static_cast<size_t>(last)) return {};
  return std::vector<double>(r->t.begin() + (first - 1), r->t.begin() + last);
}

std::vector<std::pair<std::string, std::string>> Session::CurrentFacts() {
  const CurveRecord* r = state_->curves.BoundTo(AsInt(state_->cs.CurrentCurve));
  if (!r) return {};
  return r->origin.facts;
}

Session::ImportCheck Session::CheckImport(const std::string& path) {
  ImportCheck c;
  std::string bytes;
  if (const char* why = ReadImportFile(path, bytes)) {
    c.error = why;
    return c;
  }
  const ImportResult r = ReadCurveImport(bytes, ImportOptionsFromForms(state_->forms));
  c.error = r.error;
  c.readPoints = r.readPoints;
  c.keptPoints = static_cast<int>(r.points.size());
  c.keepEvery = r.keepEvery;
  return c;
}

std::vector<Peak> Session::Peaks(int c) const {
  const PeakTable& ps = state_->peaks;
  std::vector<Peak> out;
  if (c < 1 || c > kMaxCurves) return out;
  const int count = std::clamp(AsInt(ps.PeakCount), 0, kMaxPeaks);
  for (int m = 1; m <= count; ++m) out.push_back({ps.PeakE(m, c), ps.PeakI(m, c)});
  return out;
}

bool Session::Inspect(const std::string& name, ControlState& out) {
  const zorvan::Control* c = state_->forms.Find(name);
  if (!c) return false;
  out.text = c->kind == ControlKind::ComboBox ? c->SelectedItem() : c->text;
  out.value = c->value;
  out.visible = c->visible;
  out.enabled = c->enabled;
  out.locked = c->locked;
  return true;
}

std::vector<ScriptOutcome> RunScripts(const std::vector<std::string>& scripts, int threads) {
  std::vector<ScriptOutcome> out(scripts.size());
  if (scripts.empty()) return out;
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), scripts.size()));
  std::atomic<size_t> next{0};
  auto work = [&] {
    Session session;
    for (size_t k = next++; k < scripts.size(); k = next++) {
      session.Reset();
      ScriptOutcome& o = out[k];
      try {
        o.status = session.Run(scripts[k]);
      } catch (const std::exception& e) {  // what a script alone would raise to its caller
        o.status = -1;
        o.scriptError = e.what();
        continue;
      }
      o.scriptError = session.ScriptError();
      o.errorLine = session.ErrorLine();
      o.messages = session.Platform().messages;
      o.curve = session.CurrentCurve();
      const Num& e = session.St().ps.EstimatedError;
      if (e.set) o.estimatedError = e.v;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return out;
}

}  // namespace zorvan
