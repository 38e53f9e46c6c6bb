// Clipping a line segment to a rectangle in double precision, shared by the
// plot canvases: far-off coordinates never reach a pixel loop or a painter.
#pragma once

#include <algorithm>

namespace zorvan {

// Clips the segment to [x0, x1] x [y0, y1] (Liang-Barsky); false when nothing
// of it lies inside.
inline bool ClipSegment(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1,
                        double y1) {
  double t0 = 0.0, t1 = 1.0;
  int k0 = -1, k1 = -1;  // the boundary each end was moved onto
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0.0) {
      if (t > t1) return false;
      if (t > t0) {
        t0 = t;
        k0 = k;
      }
    } else {
      if (t < t0) return false;
      if (t < t1) {
        t1 = t;
        k1 = k;
      }
    }
  }
  // An end moved onto a boundary takes the boundary's value exactly: with
  // ends far outside, the interpolation alone would lose it to rounding.
  const double bounds[4] = {x0, x1, y0, y1};
  auto place = [&](double t, int k, double& x, double& y) {
    x = ax + t * dx;
    y = ay + t * dy;
    if (k == 0 || k == 1) x = bounds[k];
    if (k == 2 || k == 3) y = bounds[k];
  };
  double nax = ax, nay = ay, nbx = bx, nby = by;
  if (k0 >= 0) place(t0, k0, nax, nay);
  if (k1 >= 0) place(t1, k1, nbx, nby);
  // The other coordinate of a moved end carries the rounding of its far-off
  // original; it still belongs inside the rectangle.
  ax = std::clamp(nax, x0, x1);
  ay = std::clamp(nay, y0, y1);
  bx = std::clamp(nbx, x0, x1);
  by = std::clamp(nby, y0, y1);
  return true;
}

}  // namespace zorvan
