// The parameter file written by Save: label and value lines in turn.
#pragma once

#include <string>

#include "params/parameter_set.h"

namespace zorvan {

// The parameter file's text (lines ending in CR LF), as the record stands.
// Raises RuntimeError("Overflow") for a value that cannot be written.
std::string ParameterFileText(const ParameterSet& ps);

}  // namespace zorvan
