/*
 * Obtains concentration profiles by running the digital engine again on remembered inputs, and
 * turns them into amounts or text. ProfileSource first makes one capturing run that keeps a
 * thinned set of points within a memory budget; a point that was thinned out costs a further run,
 * whose single snapshot is held until another such point is asked for. Remember must come before
 * At.
 */
#include "sim/profiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "params/curve_store.h"
#include "sim/accuracy_target.h"
#include "sim/digital_engine.h"

namespace zorvan {

// Leaves `only` alone, so a request for a single point set before the run survives the start of
// it.
void ProfileCapture::Begin(int points, int nodes, int lines) {
  nData = points;
  kept.clear();
  // A snapshot holds every node's volume and concentrations and each line's
  // distances and concentrations.
  const double bytes = static_cast<double>(nodes) * (sizeof(double) + sizeof(SpeciesVector)) * (1.0 + lines);
  // Rounded up so the budget holds: 1000 points at 1 MiB each against 64 MiB give 15.6, hence
  // every 16th point (1, 17, 33, ...).
  every = std::max(1, static_cast<int>(std::ceil(points * bytes / kProfileMemory)));
}

// The binary search relies on `kept` being in ascending order of point. The pointer is good only
// until `kept` changes.
const ProfileSnapshot* ProfileCapture::Find(int p) const {
  auto it = std::lower_bound(kept.begin(), kept.end(), p,
                             [](const ProfileSnapshot& s, int point) { return s.point < point; });
  return it != kept.end() && it->point == p ? &*it : nullptr;
}

// A node above cStar counts negatively, so a species formed at the electrode gives a negative
// amount. A node of 0.001 cm at 4e-4 M against 1e-3 M adds 6e-7.
double DepletedAmount(const ProfileSnapshot& snapshot, int s, double cStar) {
  double sum = 0.0;
  for (size_t j = 0; j < snapshot.field.size(); ++j)
    sum += snapshot.volume[j] * (cStar - snapshot.field[j][s]);
  return sum;
}

void CaptureProfiles(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                     ProfileCapture& capture) {
  // The engine needs work tables to write its curve into; they are dropped on return, and only the
  // capture survives.
  auto work = std::make_unique<WorkTables>();
  if (AsInt(ps.Accuracy) == 3) {
    const double target = ps.AccuracyTarget.v;
    // Written as a negated range test so that a NaN target is rejected too.
    if (!(target >= kTightestTarget && target <= kLoosestTarget)) throw RuntimeError(err::kInvalidCall);
    DigitalSimulateOnGrid(ps, ru, eData, *work, ChooseTargetGrid(ps, target), nullptr, {}, &capture);
  } else {
    DigitalSimulate(ps, ru, eData, *work, nullptr, {}, &capture);
  }
}

ProfileSnapshot RecomputeProfile(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                                 int p) {
  if (p < 1 || p > AsInt(ps.NData)) throw RuntimeError(err::kSubscript);
  ProfileCapture capture;
  capture.only = p;
  CaptureProfiles(ps, ru, eData, capture);
  // The run may end without having delivered the point; front() on an empty vector would be
  // undefined.
  if (capture.kept.empty()) throw RuntimeError(err::kSubscript);
  return std::move(capture.kept.front());
}

void ProfileSource::Remember(const ParameterSet& run, double resistance,
                             const Table<double, 0, kMaxPoints>& program) {
  valid = true;
  ps = run;
  ru = resistance;
  eData = program;
  // Nothing is computed here. The old snapshots belong to other inputs and must go; the fresh
  // `recent` has point 0, which no valid request matches.
  captured = false;
  capture = ProfileCapture{};
  recent = ProfileSnapshot{};
}

// The reference points into this object: a later At may overwrite `recent`, and Remember or Forget
// invalidates either source.
const ProfileSnapshot& ProfileSource::At(int p) {
  if (!valid) throw RuntimeError(err::kInvalidCall);
  if (p < 1 || p > Points()) throw RuntimeError(err::kSubscript);
  if (!captured) {
    capture = ProfileCapture{};
    CaptureProfiles(ps, ru, eData, capture);
    // Set only after the run succeeded, so a failed capture is attempted afresh on the next call.
    captured = true;
  }
  if (const ProfileSnapshot* kept = capture.Find(p)) return *kept;
  if (recent.point != p) recent = RecomputeProfile(ps, ru, eData, p);
  return recent;
}

std::string ProfilesCsv(const ProfileSnapshot& snapshot) {
  std::string text;
  char number[40];
  for (size_t l = 0; l < snapshot.lines.size(); ++l) {
    const ProfileLine& line = snapshot.lines[l];
    if (l > 0) text += "\n";
    // The line's name selects the header, so it must match this text exactly.
    text += line.name == "over the surface" ? "radial distance (cm)" : "distance (cm)";
    for (int s = 0; s < snapshot.species; ++s) text += std::string(",") + static_cast<char>('A' + s) + " (M)";
    text += "\n";
    for (size_t j = 0; j < line.distance.size(); ++j) {
      std::snprintf(number, sizeof number, "%.9g", line.distance[j]);
      text += number;
      for (int s = 0; s < snapshot.species; ++s) {
        std::snprintf(number, sizeof number, ",%.9g", line.conc[j][s]);
        text += number;
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace zorvan
