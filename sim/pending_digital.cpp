// PLACEHOLDER so the tree links while the digital engine is being written.
// Delete this file when sim/digital_engine.cpp lands.
#include "params/core.h"
#include "sim/digital_engine.h"
#include "ui/platform.h"

namespace zorvan {
void DigitalSimulate(const ParameterSet&, double, const Table<double, 0, kMaxPoints>&, WorkTables&,
                     Platform* ui) {
  if (ui) ui->Message("CV Error: the digital engine is not built yet");
}
}  // namespace zorvan
