// The Curves window FormCurves on screen: the curve list as a list of its
// own (tick to show, double-click a name to rename it), with Remove, Fit
// Target and List acting on the selected curve through the window's
// controls, as a script would.
#pragma once

#include <QWidget>

#include "qt/form_view.h"

namespace zorvan {

struct State;

FormView* BuildCurveView(State& st, FormView::EditRunner runEdit, QWidget* parent = nullptr);

}  // namespace zorvan
