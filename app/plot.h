// The plot window's drawing, Qt-free, against the platform's canvas.
#pragma once

#include "params/core.h"

namespace zorvan {

struct State;
class Canvas;

// The plot window's zoom: while on, the plot shows this range of potential
// and Y values instead of its automatic or typed limits. The drawing leaves
// the range it last showed in `shown*` (whether zoomed or not), which is
// what wheel zooming scales.
struct PlotZoom {
  bool on = false;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  bool shown = false;
  double shownXMin = 0, shownXMax = 0, shownYMin = 0, shownYMax = 0;
};

// The plot's state: its X and Y limits (the Y limits start as the last
// run's extremes of the current, which the classic plot then widens to its
// round numbers, and Find Peak's 2 % threshold is taken from them), the grid,
// the overlap box and the line style of each slot. Kept by the application
// (sessions store it under these names), not by the core.
struct PlotState {
  Num XMin, XMax, YMin, YMax, GridOn, Overlap;
  Table<Num, 0, 5> LineStyle;
};

// ApplyPlotOptions: copies the options dialog's state into the plot state.
void ApplyPlotOptions(State& st);
// DrawPlot(FirstIndex, LastIndex, EData, IData, LineStyle): redraws every
// stored curve on the platform's plot canvas.
void DrawPlot(State& st);
// The same picture on another surface (an exported figure); the plot window
// is neither shown nor touched. False when there was nothing to draw (the
// "No data" message has been shown).
bool DrawPlotOn(State& st, Canvas& canvas);

// The curve slots share one potential axis, which each simulation or import
// rewrites. StampCurveAxis records in a slot's tag the axis it was just
// written on; CurveOnCurrentAxis is false for a slot written on another axis
// (its points no longer lie at the stored potentials), true for one whose
// axis is not known.
void StampCurveAxis(State& st, int slot);
bool CurveOnCurrentAxis(const State& st, int slot);

// True while the options choose the readable colour style.
bool ColourStyle(State& st);

// Zooming the plot window: to the rectangle between two corners in data
// coordinates; by a factor (below 1 zooms in) about a point, from the range
// shown last; back to the automatic or typed limits. Each redraws the plot.
// A rectangle or factor without extent is ignored (false).
bool ZoomPlotTo(State& st, double x1, double y1, double x2, double y2);
bool ZoomPlotAbout(State& st, double x, double y, double factor);
void ResetPlotZoom(State& st);

}  // namespace zorvan
