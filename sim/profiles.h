// Concentration profiles of a digital run: the concentration of every
// species against distance from the electrode at a point of the potential
// program. The engine hands a ProfileCapture the points it asks for; a point
// it did not keep is recomputed by running the program again up to it.
#pragma once

#include <string>
#include <vector>

#include "numerics/block_solver.h"
#include "params/core.h"
#include "params/parameter_set.h"

namespace zorvan {

// One line through the solution: distances from the electrode (cm) and the
// concentrations there (mol/L), nearest first.
struct ProfileLine {
  std::string name;  // "distance from the electrode", "along the axis", "over the surface"
  std::vector<double> distance;
  std::vector<SpeciesVector> conc;
};

// The solution at the end of one point of the program.
struct ProfileSnapshot {
  int point = 0;         // 1 .. NData
  double potential = 0;  // the point's applied potential, V
  int species = 0;       // MechSpecies
  // The planar, spherical and cylindrical grids give one line, the disc
  // two: along its axis and over its surface (radial distance from the
  // centre).
  std::vector<ProfileLine> lines;
  // Every volume node of the run with its volume per unit electrode area
  // (cm) and its concentrations (mol/L): the amount of species s missing
  // from the solution is 0.001 * Area * sum volume * (C* - C) mol.
  std::vector<double> volume;
  std::vector<SpeciesVector> field;
};

// What a run keeps. Points 1, 1 + every, 1 + 2 every, ... and the last are
// kept; `every` is chosen when the run starts so that the kept snapshots stay
// within kProfileMemory. With `only` set the run keeps that point alone and
// stops after it.
inline constexpr double kProfileMemory = 64.0 * 1024 * 1024;  // bytes

struct ProfileCapture {
  int only = 0;
  int every = 1;
  int nData = 0;
  std::vector<ProfileSnapshot> kept;

  // Called by the engine before the first point with the size of one
  // snapshot.
  void Begin(int points, int nodes, int lines);
  bool Wants(int p) const {
    if (only > 0) return p == only;
    return (p - 1) % every == 0 || p == nData;
  }
  bool Finished(int p) const { return only > 0 && p >= only; }
  // The kept snapshot of point p, or nullptr.
  const ProfileSnapshot* Find(int p) const;
};

// The amount of species s (0 .. 3) missing from the solution of the
// snapshot against the bulk concentration cStar (mol/L), per unit electrode
// area: sum volume * (cStar - C) in mol/L * cm.
double DepletedAmount(const ProfileSnapshot& snapshot, int s, double cStar);

// Runs the digital engine on ps over eData with resistance ru for the
// profiles capture asks for, on the grid of ps's accuracy setting (the
// target setting's first grid). RuntimeError as the engine raises it.
void CaptureProfiles(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                     ProfileCapture& capture);

// The profiles of point p (1 .. NData) of that run, computed again by
// running the program up to p.
ProfileSnapshot RecomputeProfile(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                                 int p);

// What a front end computes the profiles of its last digital run from: a
// copy of the run's inputs, the snapshots kept by one capturing run (made
// when first asked for) and the last point computed again.
struct ProfileSource {
  bool valid = false;
  ParameterSet ps;
  double ru = 0;
  Table<double, 0, kMaxPoints> eData{};
  bool captured = false;
  ProfileCapture capture;
  ProfileSnapshot recent;

  void Remember(const ParameterSet& run, double resistance, const Table<double, 0, kMaxPoints>& program);
  void Forget() { *this = ProfileSource{}; }
  int Points() const { return valid ? AsInt(ps.NData) : 0; }
  // The snapshot of point p (1 .. Points()). RuntimeError when there is no
  // run or the engine fails.
  const ProfileSnapshot& At(int p);
};

// The profiles of a snapshot as CSV text: a header row naming the distance
// (cm) and every species (M), one row per node; the disc's two lines one
// after the other, separated by an empty row.
std::string ProfilesCsv(const ProfileSnapshot& snapshot);

}  // namespace zorvan
