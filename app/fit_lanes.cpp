#include "app/fit_lanes.h"

#include <algorithm>
#include <chrono>

#include "app/app_state.h"
#include "app/fit_commands.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan {

struct FitLanes::Lane {
  RecordingPlatform platform;
  std::unique_ptr<State> state;
};

FitLanes::FitLanes(State& st, int threads) : st_(st) {
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  threads_ = threads;
}

FitLanes::~FitLanes() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

// A lane's state: a copy of the fit's dialogs (which do not change while a
// fit runs); the parameter set is copied for every evaluation, and every
// table an evaluation reads it writes first.
void FitLanes::Prepare(Lane& lane) {
  lane.state = std::make_unique<State>(lane.platform);
  State& s = *lane.state;
  s.forms = st_.forms;
  InstallFormHandlers(s);
  s.simulationControl.cancel = st_.simulationControl.cancel;  // no progress from the lanes
}

void FitLanes::Start(int lanes) {
  for (int k = 0; k < lanes; ++k) lanes_.push_back(std::make_unique<Lane>());
  Prepare(*lanes_[0]);
  for (int k = 1; k < lanes; ++k)
    workers_.emplace_back([this, k] {
      Prepare(*lanes_[static_cast<size_t>(k)]);
      Work(*lanes_[static_cast<size_t>(k)]);
    });
}

void FitLanes::RunLane(Lane& lane) {
  State& s = *lane.state;
  for (size_t k = next_++; k < q_->size(); k = next_++) {
    if (failed_) return;
    s.ps = st_.ps;
    lane.platform.messages.clear();
    lane.platform.results.clear();
    try {
      FitModel(s, (*q_)[k], (*yc_)[k]);
    } catch (const RuntimeError&) {
      failed_ = true;
      return;
    }
    if (!lane.platform.messages.empty() || !lane.platform.results.empty()) failed_ = true;
  }
}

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

}  // namespace

void FitLanes::Work(Lane& lane) {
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

bool FitLanes::Evaluate(const std::vector<FitVector>& q, std::vector<FitCurve>& yc) {
  if (threads_ < 2 || q.size() < 2) return false;
  if (lanes_.empty()) Start(std::min(threads_, static_cast<int>(q.size())));
  q_ = &q;
  yc_ = &yc;
  next_ = 0;
  failed_ = false;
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
  return !failed_;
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
