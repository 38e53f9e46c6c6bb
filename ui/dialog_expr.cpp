// The experimental-parameters dialog FormExpr.
#include "params/state.h"
#include "ui/dialogs.h"

namespace zorvan {

void ArrangeExperimentalDialog(State&) {}

bool HandleExprEvent(State&, Control&, ControlEvent) { return false; }

}  // namespace zorvan
