#include "sim/profiles.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "params/curve_store.h"
#include "sim/digital_engine.h"

namespace zorvan {

void ProfileCapture::Begin(int points, int nodes, int lines) {
  nData = points;
  kept.clear();
  // A snapshot holds every node's volume and concentrations and each line's
  // distances and concentrations.
  const double bytes = static_cast<double>(nodes) * (sizeof(double) + sizeof(SpeciesVector)) * (1.0 + lines);
  every = std::max(1, static_cast<int>(std::ceil(points * bytes / kProfileMemory)));
}

const ProfileSnapshot* ProfileCapture::Find(int p) const {
  auto it = std::lower_bound(kept.begin(), kept.end(), p,
                             [](const ProfileSnapshot& s, int point) { return s.point < point; });
  return it != kept.end() && it->point == p ? &*it : nullptr;
}

double DepletedAmount(const ProfileSnapshot& snapshot, int s, double cStar) {
  double sum = 0.0;
  for (size_t j = 0; j < snapshot.field.size(); ++j)
    sum += snapshot.volume[j] * (cStar - snapshot.field[j][s]);
  return sum;
}

ProfileSnapshot RecomputeProfile(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                                 int p) {
  if (p < 1 || p > AsInt(ps.NData)) throw RuntimeError(err::kSubscript);
  ProfileCapture capture;
  capture.only = p;
  auto work = std::make_unique<WorkTables>();
  DigitalSimulate(ps, ru, eData, *work, nullptr, {}, &capture);
  if (capture.kept.empty()) throw RuntimeError(err::kSubscript);
  return std::move(capture.kept.front());
}

}  // namespace zorvan
