// The area of an electrode whose area follows from its radius (and length).
#pragma once

#include <optional>

namespace zorvan {

// Spherical (2), hemispherical (3), microdisc (4) and rotating disk (8) from
// the radius, cylindrical (5) and hemicylindrical (6) from the radius and the
// length, at full precision and unchecked (a huge radius gives an infinity).
// Nothing for the planar electrode and the thin film, whose area is typed.
std::optional<double> DerivedArea(int electrode, double radius, double length);

}  // namespace zorvan
