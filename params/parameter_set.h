// The process-wide parameter set: every member of the record, each a number or
// the empty state. Tables hold indexes 0 to 5 (0 unused); reaction rows 1 to 3,
// species rows 1 to 4 (A..D).
#pragma once

#include <algorithm>
#include <cmath>

#include "params/core.h"

namespace zorvan {

using ParamTable = Table<Num, 0, 5>;

struct ParameterSet {
  // Loaded from the experimental dialog by ReadParameters.
  Num EStart, EEnd, EStep, ScanRate, TPulse, TDrop, EPulse, NoisePct, Cdl, TempK, NCycles;
  Num Area, Radius, Length, Viscosity, Omega, SupportConc, SupportCond;
  // Derived.
  Num FRT, RTF, CaseCode, ElectrodeVolume;
  // Per electrode reaction r = 1..3, homogeneous reaction h = 1..3, species k = 1..4.
  ParamTable StdRate, Alpha, NElec, EFormal;
  ParamTable ForwardRate, BackwardRate, EquilConst, PCoef;
  ParamTable DCoef, CInit, SpeciesCond;
  // Selections.
  Num Technique, Mechanism, Electrode, MechSpecies, NHet, NHom, NSpecies, DigitalSim;
  // The digital engine's grid: 0 classic, 1 fine, 2 very fine, 3 the
  // target tolerance AccuracyTarget (the experimental dialog's ComboAccuracy
  // and TextAccuracyTarget; not part of the parameter file). A run in the
  // finer settings leaves the estimated relative error of its current in
  // EstimatedError (unset otherwise).
  Num Accuracy, AccuracyTarget, EstimatedError;
  // Curve and run bookkeeping.
  Num NData, FirstIndex, LastIndex;
  Num SweepPoints, ScanSign, TotalColumn;
  Num FitActive;
  // Fit state.
  Table<Num, 0, 20> FitSlots;
  Num FitCount;
};

// Whole-number view of a member that holds a count or an index (empty -> 0).
// Values past +-1e9 (no table is that long) stay there, so that an index a
// little past them is still an int; not a number is 0.
inline int AsInt(double x) {
  if (std::isnan(x)) return 0;
  return static_cast<int>(std::lround(std::clamp(x, -1e9, 1e9)));
}

}  // namespace zorvan
