/*
 * Computes an electrode's area from its shape number and dimensions by closed formulas, returning
 * nothing for numbers without one.
 */
#include "params/electrode_area.h"

#include "params/core.h"

namespace zorvan {

std::optional<double> DerivedArea(int electrode, double radius, double length) {
  const double r = radius, l = length;
  switch (electrode) {
    case 2:
      return 4.0 * kPi * r * r;
    case 3:
      return 2.0 * kPi * r * r;
    case 4:
    case 8:
      return kPi * r * r;
    case 5:
      return kPi * r * r + 2.0 * kPi * r * l;
    case 6:
      // Half of case 5, end face included.
      return 0.5 * kPi * r * r + kPi * r * l;
    default:
      return std::nullopt;
  }
}

}  // namespace zorvan
