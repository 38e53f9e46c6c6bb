// How the caller of a long computation follows it and stops it: a progress
// callback and a cancel flag, both optional. The computation calls them on
// its own thread; the flag may be set from any thread.
#pragma once

#include <atomic>
#include <functional>

#include "numerics/checked.h"

namespace zorvan {

// The description of a computation stopped by its cancel flag.
inline constexpr const char* kCancelled = "Cancelled";

struct RunControl {
  // The share of the work done, 0 to 1, non-decreasing.
  std::function<void(double fraction)> progress;
  const std::atomic<bool>* cancel = nullptr;

  bool Cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
  void Progress(double fraction) const {
    if (progress) progress(fraction);
  }
  // Raises RuntimeError(kCancelled) once the flag is set.
  void CheckCancel() const {
    if (Cancelled()) throw RuntimeError(kCancelled);
  }
};

}  // namespace zorvan
