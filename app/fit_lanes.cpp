#include "app/fit_lanes.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "app/fit_commands.h"
#include "app/recording_platform.h"
#include "app/state.h"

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
