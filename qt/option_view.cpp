/*
 * Lays out the formOption dialog inside one FormView: every control comes from Bind by its name in
 * the forms model, and nested layouts place it. The curve frames fill the upper row; the axis
 * limits and a column of general choices share the lower one. User edits are left to FormView,
 * which receives runEdit. Refresh runs last, after all controls are bound and placed.
 */
#include "qt/option_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "app/forms_model.h"
#include "qt/form_view.h"

namespace zorvan {

FormView* BuildOptionView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  auto* view = new FormView(st, "formOption", std::move(runEdit), parent);
  auto* top = new QVBoxLayout(view);

  // One frame per curve slot, each with its three line styles.
  auto* curves = new QHBoxLayout;
  // Slots count from 0 here, so Indexed is asked for 0 to 4 both for the frames and for the
  // options inside them.
  for (int i = 0; i <= 4; ++i) {
    auto* curve = static_cast<QGroupBox*>(view->Bind(Indexed("Frame1", i)));
    auto* curveLayout = new QVBoxLayout(curve);
    auto* styles = static_cast<QGroupBox*>(view->Bind(Indexed("Linestyle", i)));
    auto* stylesLayout = new QVBoxLayout(styles);
    for (const char* option : {"linestyle1", "linestyle2", "linestyle3"})
      stylesLayout->addWidget(view->Bind(Indexed(option, i)));
    curveLayout->addWidget(styles);
    curves->addWidget(curve);
  }
  top->addLayout(curves);

  auto* lower = new QHBoxLayout;
  // The axis limits; the typed ones show only while their automatic box is off.
  auto* axis = static_cast<QGroupBox*>(view->Bind("axis"));
  auto* axisLayout = new QGridLayout(axis);
  // X takes columns 0 and 1, Y columns 2 and 3; each automatic box spans its pair above the two
  // labelled limits.
  axisLayout->addWidget(view->Bind("Xauto"), 0, 0, 1, 2);
  axisLayout->addWidget(view->Bind("Label2"), 1, 0);
  axisLayout->addWidget(view->Bind("XminText"), 1, 1);
  axisLayout->addWidget(view->Bind("Label3"), 2, 0);
  axisLayout->addWidget(view->Bind("XmaxText"), 2, 1);
  axisLayout->addWidget(view->Bind("Yauto"), 0, 2, 1, 2);
  axisLayout->addWidget(view->Bind("Label4"), 1, 2);
  axisLayout->addWidget(view->Bind("YminText"), 1, 3);
  axisLayout->addWidget(view->Bind("Label5"), 2, 2);
  axisLayout->addWidget(view->Bind("YmaxText"), 2, 3);
  // The empty row 3 takes up spare height, so the limits stay together at the top beside a taller
  // column.
  axisLayout->setRowStretch(3, 1);
  lower->addWidget(axis, 1);

  auto* side = new QVBoxLayout;
  side->addWidget(view->Bind("CheckXdir"));
  side->addWidget(view->Bind("ComboY"));
  side->addWidget(view->Bind("CheckGrid"));
  side->addWidget(view->Bind("overlap"));
  auto* style = new QHBoxLayout;
  style->addWidget(view->Bind("LabelPlotStyle"));
  style->addWidget(view->Bind("ComboPlotStyle"), 1);
  side->addLayout(style);
  auto* legend = new QHBoxLayout;
  legend->addWidget(view->Bind("LabelLegend"));
  legend->addWidget(view->Bind("ComboLegend"), 1);
  side->addLayout(legend);
  side->addStretch(1);
  auto* ok = static_cast<QPushButton*>(view->Bind("OK"));
  ok->setDefault(true);
  side->addWidget(ok);
  lower->addLayout(side);
  top->addLayout(lower);

  view->Refresh();
  return view;
}

}  // namespace zorvan
