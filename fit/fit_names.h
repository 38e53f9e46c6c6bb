// Names of the fit parameters as the report prints them: the symbol the
// experimental dialog labels the parameter with, its reaction or species, and
// its unit ("E°′(1) /V", "ks(1) /cm s⁻¹", "α(1)", "C(A) /M", "kf(1) /s⁻¹").
#pragma once

#include <string>

namespace zorvan {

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
