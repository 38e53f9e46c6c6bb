#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/forms_model.h"
#include "ui/qt/dialog_views.h"

namespace zorvan {

FormView* BuildMechView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  auto* view = new FormView(st, "FormMech", std::move(runEdit), parent);
  auto* top = new QVBoxLayout(view);

  // The seventeen mechanisms top to bottom, a gap after the last of each
  // group. A mechanism the analytical simulator does not offer keeps its
  // place, so the others do not move when the simulation mode changes.
  auto* mechanisms = static_cast<QGroupBox*>(view->Bind("Frame1"));
  auto* list = new QVBoxLayout(mechanisms);
  const int gap = view->fontMetrics().height() / 2;
  for (int m = 1; m <= 17; ++m) {
    list->addWidget(KeepCellWhenHidden(view->Bind(Indexed("mech", m))));
    if (m == 4 || m == 6 || m == 8 || m == 10 || m == 13 || m == 15) list->addSpacing(gap);
  }
  top->addWidget(mechanisms);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = static_cast<QPushButton*>(view->Bind("Command1"));
  ok->setDefault(true);
  buttons->addWidget(ok);
  top->addLayout(buttons);

  view->Refresh();
  return view;
}

}  // namespace zorvan
