// The technique dialog FormTech, the mechanism dialog FormMech and the
// experimental-parameters dialog FormExpr on screen, each laid out by hand and
// bound control by control to the forms model. In the experimental dialog
// every control keeps its cell while hidden, so a row or field the model
// hides leaves the others in their columns; the mechanism list closes up over
// the mechanisms the simulation mode does not offer.
#pragma once

#include <QSizePolicy>
#include <QWidget>

#include "qt/form_view.h"

namespace zorvan {

struct State;

// A widget that keeps its place in the layout while the model hides it.
inline QWidget* KeepCellWhenHidden(QWidget* w) {
  QSizePolicy policy = w->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  w->setSizePolicy(policy);
  return w;
}

FormView* BuildTechView(State& st, FormView::EditRunner runEdit, QWidget* parent = nullptr);
FormView* BuildMechView(State& st, FormView::EditRunner runEdit, QWidget* parent = nullptr);
// Also runs the dialog's activation handler whenever its window becomes the
// active one (the user clicks into it, or another window of the program
// closes and hands it the focus).
FormView* BuildExprView(State& st, FormView::EditRunner runEdit, QWidget* parent = nullptr);

}  // namespace zorvan
