// The plot window's drawing, Qt-free, against the platform's canvas.
#pragma once

namespace zorvan {

struct State;

// ApplyPlotOptions: copies the options dialog's state into the parameter set.
void ApplyPlotOptions(State& st);
// DrawPlot(FirstIndex, LastIndex, EData, IData, LineStyle): redraws every
// stored curve on the platform's plot canvas.
void DrawPlot(State& st);

}  // namespace zorvan
