// The simulation model's evaluations side by side: each lane is a program
// state of its own, on a thread of its own, that evaluates FitModel from a
// copy of the fit's parameter set and dialogs, so that the Jacobian's
// columns of a fit run at once with the results they have one after another.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fit/marquardt.h"

namespace zorvan {

struct State;

class FitLanes {
 public:
  // Lanes for the fit on st, at most `threads` of them (0: one per hardware
  // thread, at most 8). They start with the first Evaluate.
  FitLanes(State& st, int threads);
  ~FitLanes();
  FitLanes(const FitLanes&) = delete;
  FitLanes& operator=(const FitLanes&) = delete;

  // FitModel at every q(k) into yc(k), each from a copy of st as it is now
  // (st itself is not touched); false when any evaluation failed or showed
  // a message, or there is one lane only.
  bool Evaluate(const std::vector<FitVector>& q, std::vector<FitCurve>& yc);

 private:
  struct Lane;
  void Start(int lanes);
  void Prepare(Lane& lane);
  void Work(Lane& lane);
  void RunLane(Lane& lane);

  State& st_;
  int threads_ = 1;
  std::vector<std::unique_ptr<Lane>> lanes_;  // lanes_[0] runs on the caller's thread
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::atomic<long> generation_{0};
  std::atomic<int> busy_{0};
  std::atomic<bool> stop_{false};
  const std::vector<FitVector>* q_ = nullptr;
  std::vector<FitCurve>* yc_ = nullptr;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
};

// SimulationModel with evaluateAside on lanes when st.fitOptions.threads
// allows more than one.
ModelCurve LanedSimulationModel(State& st);

}  // namespace zorvan
