// The inputs a simulation cannot run with, found before anything changes.
#pragma once

#include <optional>
#include <string>

#include "params/parameter_set.h"
#include "sim/experiment.h"

namespace zorvan {

// A refused input: the dialog control that holds it (as the batch language
// names it: "D(1)", "radius"), the value the run would use, and the rule it
// breaks ("the diffusion coefficient of species A must be greater than 0").
struct RefusedInput {
  std::string control;
  double value = 0.0;
  std::string rule;
};

// The start of every message of a simulation run, naming the simulator the
// parameter set selects: "Digital simulation Error: " or "Analytical
// simulation Error: ".
const char* SimulationErrorPrefix(const ParameterSet& ps);
// Those messages end in kSimulationErrorTail (params/core.h).

// The first input of the experiment that makes the run
// meaningless, in this order: a scan rate of 0 for a technique that sweeps
// at it; an absolute temperature <= 0; E end equal to E start; a pulse time <= 0 of a pulse
// technique (3, 4) or the square wave (5, named by its frequency); a radius <= 0 (or an area past the double
// range) for an electrode whose area follows from it, a negative length of a cylinder, a thin film's
// thickness <= 0, a rotating disk's rotation rate or viscosity
// <= 0; an area <= 0 or a double-layer capacitance < 0; a diffusion coefficient <= 0 of a species the
// mechanism uses; fewer than one electron, a transfer coefficient outside [0, 1] or a negative rate constant
// of a reaction it uses; a negative initial concentration (last, as the concentrations follow from the
// constants). Values that are merely unusual (huge, tiny, rate constants of 0) pass.
std::optional<RefusedInput> CheckRunInputs(const Experiment& x);
// The same for the experiment a loaded parameter set describes.
std::optional<RefusedInput> CheckRunInputs(const ParameterSet& ps);

// "D(1) = -1E-05: the diffusion coefficient of species A must be greater
// than 0", with ` (read from "abc")` after the value when the control's text
// does not read back as that number.
std::string RefusalText(const RefusedInput& refused, const std::string& controlText);

}  // namespace zorvan
