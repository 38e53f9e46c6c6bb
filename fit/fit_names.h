// Names of the fit parameters as the report prints them: the symbol the
// experimental dialog labels the parameter with, its reaction or species, and
// its unit ("E°′(1) /V", "ks(1) /cm s⁻¹", "α(1)", "C(A) /M", "kf(1) /s⁻¹").
#pragma once

#include <string>
#include <vector>

#include "fit/fit_model.h"

namespace zorvan {

// One fit parameter: its slot in the fit table (CheckFitted(slot) and its
// bounds), the member and index it varies, the name scripts give it ("C(1)",
// "ks(1)", "alpha(1)", "E0(1)", "kf(1)", "kb(1)"), the symbol the report
// prints ("E°′(1)") and its unit ("V"; "" for alpha, and for a homogeneous
// rate constant of a reaction the mechanism lacks).
struct FitParameterInfo {
  int slot = 0;
  FitParam param = FitParam::CInit;
  int index = 0;
  std::string key, symbol, unit;
};

// The fit table of mechanism m: slots 1 .. kFitSlots in order. The one place
// where the parameters' names, units and slots are given; the report, the
// dialogs and the Python module take them from here.
std::vector<FitParameterInfo> FitParameterTable(int mechanism);
// The entry of one slot (a logic error for a slot outside 1 .. kFitSlots).
FitParameterInfo FitParameterOf(int slot, int mechanism);

// The name of fit slot 1..19 with its unit. The unit of a homogeneous rate
// constant follows the order of its reaction in mechanism 1..17 ("M⁻¹ s⁻¹"
// for 2B = C forward); for a reaction the mechanism does not have, or an
// unknown mechanism, the name has no unit. Any other slot is a logic error.
std::string FitParameterName(int slot, int mechanism);

// The name without its unit ("ks(1)").
std::string FitParameterSymbol(int slot);

// The width of text in characters on a fixed-pitch screen: UTF-8 code
// points, each one column.
int DisplayWidth(const std::string& text);

// text with blanks after it up to width columns (at least one blank).
std::string PadRight(const std::string& text, int width);

}  // namespace zorvan
