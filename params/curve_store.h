// The curve store (one potential axis shared by five curve slots) and the
// simulators' work tables.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "params/core.h"

namespace zorvan {

// What a curve slot holds, for the plot's legend and axis labels: where the
// curve came from and what was done to it since.
struct CurveTag {
  std::string name;       // "scan.csv", "Cyclic voltammetry 0.1 V/s", ...; empty: unknown
  bool measured = false;  // imported data (drawn as markers), not a simulation
  double scale = 1.0;     // product of the Y scalings applied
  std::string transform;  // "", "integral", "derivative", "semi-derivative", "semi-integral"
  // The potential axis the curve was written on (the slots share one): its
  // number of points and its first and last potential before any X scaling.
  // points = 0: not known.
  int points = 0;
  double eFirst = 0.0, eLast = 0.0;
  bool operator==(const CurveTag&) const = default;
};

struct CurveStore {
  Table<double, 0, kMaxPoints> EData{};                  // potentials, V
  Table2<double, 0, kMaxPoints, 0, kMaxCurves> IData{};  // IData(point, slot)
  std::array<CurveTag, kMaxCurves + 1> Tag{};            // Tag[slot], slots 1..kMaxCurves
  double EScale = 1.0;                                   // product of the X scalings applied
  // The slot counters: the slots in use (1 .. CurveCount), the current one
  // (what the transforms and Find Peak's single-curve commands act on) and
  // the target of the next fit comparison (see params/curve_slots.h).
  Num CurveCount, CurrentCurve, TargetCurve;

  // The tag of a slot; slots outside 1..kMaxCurves have none (nullptr).
  CurveTag* TagOf(int slot) {
    return slot >= 1 && slot <= kMaxCurves ? &Tag[static_cast<size_t>(slot)] : nullptr;
  }
  const CurveTag* TagOf(int slot) const {
    return slot >= 1 && slot <= kMaxCurves ? &Tag[static_cast<size_t>(slot)] : nullptr;
  }
  void SetTag(int slot, CurveTag tag) {
    if (CurveTag* t = TagOf(slot)) *t = std::move(tag);
  }
};

// Two stores hold the same curves: the tables bit for bit, and the same tags.
inline bool SameCurves(const CurveStore& a, const CurveStore& b) {
  return std::memcmp(&a.EData, &b.EData, sizeof a.EData) == 0 &&
         std::memcmp(&a.IData, &b.IData, sizeof a.IData) == 0 && a.Tag == b.Tag &&
         std::memcmp(&a.EScale, &b.EScale, sizeof a.EScale) == 0;
}

// Left behind by every simulation: per point one current column per electrode
// reaction (1..NHet), the total in TotalColumn = NHet + 1, column 7 for the
// catalytic contribution of the analytical mechanism 9; the surface
// concentrations per species (1..4), mol/L.
struct WorkTables {
  Table2<double, 0, kMaxPoints, 0, 7> CurveWork{};
  Table2<double, 0, kMaxPoints, 0, 4> SurfConc{};
  // True while the displayed curves are the conversion of this work table:
  // set by a completed simulation, cleared when an import, a transform or a
  // scaling writes the store. Converting the work table again (the plot
  // options' OK) is done only then, so it never overwrites an imported or
  // transformed curve with an older simulation.
  bool storeFromWork = false;
  // The extremes of the last run's total current before any noise, A.
  double currentMax = 0.0, currentMin = 0.0;
};

}  // namespace zorvan
