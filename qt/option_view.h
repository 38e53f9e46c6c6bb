// The plot-options dialog formOption on screen: the line styles of the five
// curves, the axis limits, the X direction, the Y quantity, grid, overlap and
// OK, each bound to its control of the forms model.
#pragma once

#include "qt/form_view.h"

namespace zorvan {

struct State;
FormView* BuildOptionView(State& st, FormView::EditRunner runEdit, QWidget* parent = nullptr);

}  // namespace zorvan
