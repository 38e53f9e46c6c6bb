// The digital engine run by the driver, its messages handed to a callback.
#pragma once

#include <functional>
#include <string>

#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

// DigitalSimulate on the program eData: every message the engine would show
// (its stop part-way) goes to report, when given.
void RunDigitalEngine(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                      WorkTables& work, const std::function<void(const std::string&)>& report);

}  // namespace zorvan
