// A fresh state driven by the script language, with the batch platform
// writing into string streams.
#pragma once

#include <sstream>
#include <string>

#include "params/state.h"
#include "ui/app_state.h"
#include "ui/batch_platform.h"
#include "ui/batch_script.h"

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
