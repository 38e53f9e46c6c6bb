// Arbitrary bytes opened as a session (or, when they start as one, a
// parameter file written by Save), as File › Open Session opens them: a
// failure is a std::runtime_error that leaves the state exactly as it was; a
// file that opens saves again to a text that opens to the same state; the
// restored curves draw without a value that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/app_state.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/recording_platform.h"
#include "app/session.h"
#include "app/state.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

struct Program {
  zorvan::RecordingPlatform platform;
  zorvan::State st{platform};
  std::string fresh;
  Program() {
    zorvan::InitState(st);
    fresh = zorvan::SessionText(st);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorvan;
  if (size > (size_t{1} << 20)) return 0;
  static Program* p = new Program;
  static bool changed = false;
  State& st = p->st;
  // Every input starts from the program as it starts (a file that failed
  // has been seen to leave it so).
  if (changed) RestoreSession(st, p->fresh);
  changed = false;
  p->platform.canvas.ops.clear();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool parameterFile = text.rfind("Technique :", 0) == 0;
  try {
    if (parameterFile)
      RestoreParameterFile(st, text);
    else
      RestoreSession(st, text);
  } catch (const std::runtime_error& e) {
    Check(*e.what() != '\0', "a failure without its reason");
    Check(SessionText(st) == p->fresh, "a file that failed changed the state");
    return 0;
  }
  changed = true;
  const std::string saved = SessionText(st);
  RestoreSession(st, saved);
  Check(SessionText(st) == saved, "a saved session does not open to the state that saved it");
  if (!parameterFile && st.forms.At("MDIForm1", "mnuDisplay").enabled && st.cs.CurveCount >= 1) {
    DrawPlot(st);
    for (const CanvasOp& op : p->platform.canvas.ops)
      Check(std::isfinite(op.a) && std::isfinite(op.b) && std::isfinite(op.c) && std::isfinite(op.d),
            "the plot of a restored session draws a value that is not finite");
  }
  return 0;
}
