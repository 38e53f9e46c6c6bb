#include "app/fit_lanes.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "app/fit_commands.h"
#include "app/recording_platform.h"
#include "app/simulate.h"
#include "app/state.h"
#include "fit/fit_model.h"
#include "sim/digital_lanes.h"
#include "sim/run_inputs.h"

namespace zorvan {

namespace {

// How long a waiting thread looks for its signal before it sleeps: about
// the time between two batches of a fit (the trial and the step between),
// so that a lane starts at once rather than after the scheduler wakes it.
constexpr auto kSpin = std::chrono::microseconds(100);

template <class Ready>
bool SpinFor(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// The processor time of the calling thread, ns: what an evaluation costs
// wherever the scheduler puts it.
long ThreadNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long>(t.tv_sec) * 1000000000L + t.tv_nsec;
}

int HardwareLanes() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

}  // namespace

class FitLanes::Pool {
 public:
  Pool() {
    const int n = HardwareLanes();
    for (int k = 0; k < n; ++k) lanes_.push_back(std::make_unique<Lane>());
    for (int k = 1; k < n; ++k) workers_.emplace_back([this, k] { Work(*lanes_[static_cast<size_t>(k)]); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  static Pool& Instance() {
    static Pool pool;
    return pool;
  }

  // The lanes for one fit at a time; false when another fit holds them, or
  // in a child process forked after they were made (which has none of
  // their threads).
  bool Acquire(long& fit) {
    if (getpid() != pid_ || !inUse_.try_lock()) return false;
    fit = ++fits_;
    return true;
  }
  void Release() { inUse_.unlock(); }
  int Size() const { return static_cast<int>(lanes_.size()); }

  // Runs every q on the lanes (the caller's thread being the first) from
  // copies of st; returns false when one failed or spoke, and the
  // evaluations' own time in busy.
  bool Run(State& st, long fit, const std::vector<FitVector>& q, std::vector<FitCurve>& yc, double& busy) {
    st_ = &st;
    fit_ = fit;
    q_ = &q;
    yc_ = &yc;
    next_ = 0;
    failed_ = false;
    busyNanoseconds_ = 0;
    busy_ = static_cast<int>(workers_.size());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
    }
    wake_.notify_all();
    RunLane(*lanes_[0]);
    auto finished = [&] { return busy_ == 0; };
    if (!SpinFor(finished)) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, finished);
    }
    busy = static_cast<double>(busyNanoseconds_);
    return !failed_;
  }

 private:
  struct Lane {
    RecordingPlatform platform;
    std::unique_ptr<State> state;
    long fit = 0;  // the fit whose dialogs the state holds
  };

  // A lane's state: a copy of the fit's dialogs (which do not change while a
  // fit runs), made at the fit's first batch; the parameter set is copied
  // for every evaluation, and every table an evaluation reads it writes
  // first.
  void RunLane(Lane& lane) {
    for (size_t k = next_++; k < q_->size(); k = next_++) {
      if (failed_) return;
      if (!lane.state) lane.state = std::make_unique<State>(lane.platform);
      State& s = *lane.state;
      if (lane.fit != fit_) {
        s.forms = st_->forms;
        InstallFormHandlers(s);
        s.simulationControl.cancel = st_->simulationControl.cancel;  // no progress from the lanes
        lane.fit = fit_;
      }
      s.ps = st_->ps;
      // The experiment the fit varies and the program it runs.
      s.experiment = st_->experiment;
      s.ruRefusal = st_->ruRefusal;
      s.fitProgram = st_->fitProgram;
      lane.platform.messages.clear();
      lane.platform.results.clear();
      const long start = ThreadNanoseconds();
      try {
        FitModel(s, (*q_)[k], (*yc_)[k]);
      } catch (const RuntimeError&) {
        failed_ = true;
        return;
      }
      busyNanoseconds_ += ThreadNanoseconds() - start;
      if (!lane.platform.messages.empty() || !lane.platform.results.empty()) failed_ = true;
    }
  }

  void Work(Lane& lane) {
    long seen = 0;
    for (;;) {
      auto signalled = [&] { return stop_ || generation_ != seen; };
      if (!SpinFor(signalled)) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, signalled);
      }
      if (stop_) return;
      seen = generation_;
      RunLane(lane);
      if (--busy_ == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_one();
      }
    }
  }

  std::vector<std::unique_ptr<Lane>> lanes_;  // lanes_[0] runs on the caller's thread
  std::vector<std::thread> workers_;
  const pid_t pid_ = getpid();
  std::mutex inUse_;
  long fits_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::atomic<long> generation_{0};
  std::atomic<int> busy_{0};
  std::atomic<bool> stop_{false};
  State* st_ = nullptr;
  long fit_ = 0;
  const std::vector<FitVector>* q_ = nullptr;
  std::vector<FitCurve>* yc_ = nullptr;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::atomic<long> busyNanoseconds_{0};
};

FitLanes::FitLanes(State& st, int threads) : st_(st), threads_(threads <= 0 ? HardwareLanes() : threads) {}

FitLanes::~FitLanes() {
  if (pool_ != nullptr) pool_->Release();
}

bool FitLanes::Evaluate(const std::vector<FitVector>& q, std::vector<FitCurve>& yc) {
  if (threads_ < 2 || q.size() < 2 || slowBatches_ >= 2) return false;
  if (pool_ == nullptr) {
    Pool& pool = Pool::Instance();
    if (pool.Size() < 2 || !pool.Acquire(fit_)) {
      slowBatches_ = 2;  // not this fit
      return false;
    }
    pool_ = &pool;
  }
  const auto start = std::chrono::steady_clock::now();
  double busy = 0;
  const bool ok = pool_->Run(st_, fit_, q, yc, busy);
  const auto wall =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  if (static_cast<double>(wall.count()) > 0.7 * busy) ++slowBatches_;
  return ok;
}

struct FitEngineRuns::Entry {
  FitVector q{};
  bool ready = false;
  // The engine's inputs as the evaluation's run reached it, and the lanes'
  // results.
  ParameterSet ps;
  double ru = 0.0;
  Table<double, 0, kMaxPoints> eData{};
  WorkTables work;
  DigitalRunInfo info;
};

namespace {

// The entries' tables are large: they are made once for each thread and
// serve its fits one after another.
std::vector<std::unique_ptr<FitEngineRuns::Entry>>& EntryPool() {
  thread_local std::vector<std::unique_ptr<FitEngineRuns::Entry>> pool;
  return pool;
}

long& TakenCount() {
  thread_local long taken = 0;
  return taken;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameNum(const Num& a, const Num& b) { return a.set == b.set && SameBits(a.v, b.v); }
bool SameTable(const ParamTable& a, const ParamTable& b) {
  for (int i = 0; i <= 5; ++i)
    if (!SameNum(a(i), b(i))) return false;
  return true;
}

// The engine inputs of two runs are the same: the values the digital
// engine reads, and the program.
bool SameEngineInputs(const ParameterSet& a, double ruA, const Table<double, 0, kMaxPoints>& eA,
                      const ParameterSet& b, double ruB, const Table<double, 0, kMaxPoints>& eB) {
  if (!SameBits(ruA, ruB)) return false;
  for (auto member : {&ParameterSet::EStart,      &ParameterSet::EEnd,      &ParameterSet::EStep,
                      &ParameterSet::ScanRate,    &ParameterSet::TPulse,    &ParameterSet::TDrop,
                      &ParameterSet::EPulse,      &ParameterSet::TempK,     &ParameterSet::NCycles,
                      &ParameterSet::Area,        &ParameterSet::Radius,    &ParameterSet::Length,
                      &ParameterSet::Viscosity,   &ParameterSet::Omega,     &ParameterSet::FRT,
                      &ParameterSet::Technique,   &ParameterSet::Mechanism, &ParameterSet::Electrode,
                      &ParameterSet::MechSpecies, &ParameterSet::NHet,      &ParameterSet::NHom,
                      &ParameterSet::Accuracy,    &ParameterSet::NData,     &ParameterSet::SweepPoints,
                      &ParameterSet::ScanSign})
    if (!SameNum(a.*member, b.*member)) return false;
  for (auto table :
       {&ParameterSet::StdRate, &ParameterSet::Alpha, &ParameterSet::NElec, &ParameterSet::EFormal,
        &ParameterSet::ForwardRate, &ParameterSet::BackwardRate, &ParameterSet::EquilConst,
        &ParameterSet::PCoef, &ParameterSet::DCoef, &ParameterSet::CInit})
    if (!SameTable(a.*table, b.*table)) return false;
  const int n = AsInt(a.NData);
  if (n < 0 || n > kMaxPoints) return false;
  return std::memcmp(&eA.d[1], &eB.d[1], static_cast<size_t>(n) * sizeof(double)) == 0;
}

// Keeps the inputs of the engine run an evaluation reaches.
class Recorder : public DigitalRunSource {
 public:
  explicit Recorder(FitEngineRuns::Entry& entry) : entry_(entry) {}
  bool Take(ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData, WorkTables&, bool,
            DigitalRunInfo*, const RunControl&) override {
    entry_.ps = ps;
    entry_.ru = ru;
    const int n = std::clamp(AsInt(ps.NData), 0, kMaxPoints);
    std::copy(eData.d.begin(), eData.d.begin() + n + 1, entry_.eData.d.begin());
    return false;
  }

 private:
  FitEngineRuns::Entry& entry_;
};

}  // namespace

FitEngineRuns::FitEngineRuns(State& st) : st_(st) {}

FitEngineRuns::~FitEngineRuns() {
  // The entries go back to the thread's pool.
  auto& pool = EntryPool();
  for (auto& entry : entries_) pool.push_back(std::move(entry));
  if (base_) pool.push_back(std::move(base_));
}

namespace {

std::unique_ptr<FitEngineRuns::Entry> Borrow() {
  auto& pool = EntryPool();
  if (pool.empty()) return std::make_unique<FitEngineRuns::Entry>();
  auto entry = std::move(pool.back());
  pool.pop_back();
  return entry;
}

}  // namespace

bool FitEngineRuns::Prepare(const std::vector<FitVector>& q) {
  for (auto& entry : entries_) entry->ready = false;
  if (useless_ || q.size() < 2) return false;
  n_ = std::clamp(AsInt(st_.ps.FitCount), 0, 20);
  // The engine's inputs of the fit's runs, reached once by an evaluation's
  // own run: those of every trial differ from them in the fitted values
  // alone (Take compares them with the run's own before it uses a result).
  if (!base_) {
    const Experiment trial = WithFitTrial(st_.experiment, st_.ps.FitSlots, n_, q[0]);
    if (CheckRunInputs(trial)) return false;
    base_ = Borrow();
    Recorder recorder(*base_);
    if (!CollectDigitalRun(st_, trial, recorder, base_->work) || !LanesTake(base_->ps, base_->ru)) {
      // The runs of this fit are not the lanes' (another simulator or
      // setting, an ohmic drop).
      useless_ = true;
      return false;
    }
  }
  while (entries_.size() < q.size()) entries_.push_back(Borrow());
  const int points = std::clamp(AsInt(base_->ps.NData), 0, kMaxPoints);
  std::vector<DigitalLane> lanes;
  std::vector<Entry*> of;
  for (size_t k = 0; k < q.size(); ++k) {
    Entry& entry = *entries_[k];
    entry.q = q[k];
    if (CheckRunInputs(WithFitTrial(st_.experiment, st_.ps.FitSlots, n_, q[k]))) continue;
    entry.ps = base_->ps;
    for (int i = 1; i <= n_; ++i) FitSlotMember(entry.ps, AsInt(st_.ps.FitSlots(i))) = q[k](i);
    entry.ru = base_->ru;
    std::copy(base_->eData.d.begin(), base_->eData.d.begin() + points + 1, entry.eData.d.begin());
    DigitalLane lane;
    lane.ps = &entry.ps;
    lane.ru = entry.ru;
    lane.eData = &entry.eData;
    lane.work = &entry.work;
    lanes.push_back(lane);
    of.push_back(&entry);
  }
  DigitalSimulateLanes(lanes, RunControl{nullptr, st_.simulationControl.cancel});
  bool taken = false;
  for (size_t k = 0; k < lanes.size(); ++k) {
    of[k]->ready = lanes[k].done;
    of[k]->info = lanes[k].info;
    taken = taken || lanes[k].done;
  }
  return taken;
}

bool FitEngineRuns::Serve(const Entry& entry, ParameterSet& ps, WorkTables& work, DigitalRunInfo* info,
                          const RunControl& control) {
  const int n = AsInt(ps.NData), nHet = AsInt(ps.NHet), species = AsInt(ps.MechSpecies);
  ps.EstimatedError = Num();
  if (info != nullptr) *info = entry.info;
  for (int p = 1; p <= n; ++p) {
    for (int r = 1; r <= nHet; ++r) work.CurveWork.at(p, r) = entry.work.CurveWork.at(p, r);
    for (int s = 1; s <= species; ++s) work.SurfConc.at(p, s) = entry.work.SurfConc.at(p, s);
    control.Progress(static_cast<double>(p) / n);
    control.CheckCancel();
  }
  return true;
}

bool FitEngineRuns::Take(ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                         WorkTables& work, bool, DigitalRunInfo* info, const RunControl& control) {
  const int n = AsInt(ps.NData);
  if (expected_ == nullptr || n < 1 || n > kMaxPoints || AsInt(ps.NHet) > 3 || AsInt(ps.MechSpecies) > 4)
    return false;
  {
    for (const auto& entry : entries_) {
      if (!entry->ready) continue;
      bool same = true;
      for (int k = 1; k <= n_ && same; ++k) same = SameBits(entry->q(k), (*expected_)(k));
      if (!same || !SameEngineInputs(entry->ps, entry->ru, entry->eData, ps, ru, eData)) continue;
      ++fromPasses_;
      ++TakenCount();
      return Serve(*entry, ps, work, info, control);
    }
  }
  // The engine runs it (a run of its own in the lanes is no faster).
  return false;
}

long FitEngineRunsTaken() { return TakenCount(); }

FitEngineRunsScope::FitEngineRunsScope(State& st) : st_(st), before_(st.fitRuns), runs_(st) {
  st.fitRuns = &runs_;
}
FitEngineRunsScope::~FitEngineRunsScope() { st_.fitRuns = before_; }

ModelCurve LanedSimulationModel(State& st) {
  ModelCurve model = SimulationModel(st);
  if (st.fitOptions.threads == 1) return model;
  auto lanes = std::make_shared<FitLanes>(st, st.fitOptions.threads);
  model.evaluateAside = [lanes](const std::vector<FitVector>& q, std::vector<FitCurve>& yc) {
    return lanes->Evaluate(q, yc);
  };
  return model;
}

}  // namespace zorvan
