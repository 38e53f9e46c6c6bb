// A fresh state driven by the script language, with the batch platform
// writing into string streams.
#pragma once

#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/state.h"
#include "batch/batch_platform.h"
#include "batch/batch_script.h"

namespace zorvan {

struct Batch {
  std::ostringstream out, err;
  BatchPlatform bp{out, err};
  State st{bp};
  Batch() { InitState(st); }
  int Run(const std::string& script) {
    std::istringstream in(script);
    return RunBatchScript(st, bp, in);
  }
};

}  // namespace zorvan
