// The Profiles window FormProfiles on screen: a slider over the points of the
// last digital run's program beside the window's point, the point's
// potential, the disc's choice of line, and the picture of the profiles.
#pragma once

#include <QWidget>

#include "qt/form_view.h"

namespace zorvan {

struct State;

FormView* BuildProfilesView(State& st, FormView::EditRunner runEdit, QWidget* parent = nullptr);

}  // namespace zorvan
