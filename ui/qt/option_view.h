// The plot-options dialog formOption on screen: the line styles of the five
// curves, the axis limits, the X direction, the Y quantity, grid, overlap and
// OK, each bound to its control of the forms model.
#pragma once

#include <functional>

class QWidget;

namespace zorvan {

struct State;
class FormView;

FormView* BuildOptionView(State& st, std::function<void()> afterEdit, QWidget* parent = nullptr);

}  // namespace zorvan
