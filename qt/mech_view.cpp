#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/forms_model.h"
#include "qt/dialog_views.h"

namespace zorvan {

FormView* BuildMechView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  auto* view = new FormView(st, "FormMech", std::move(runEdit), parent);
  auto* top = new QVBoxLayout(view);

  // The seventeen mechanisms top to bottom in their groups, a gap between
  // groups. The list closes up over the mechanisms the analytical simulator
  // does not offer: a group whose options are all hidden is an empty layout,
  // which takes neither room nor a gap.
  auto* mechanisms = static_cast<QGroupBox*>(view->Bind("Frame1"));
  auto* list = new QVBoxLayout(mechanisms);
  const int spacing = list->spacing();
  list->setSpacing(spacing + view->fontMetrics().height() / 2);
  const int kGroupEnds[] = {4, 6, 8, 10, 13, 15, 17};
  int m = 1;
  for (int last : kGroupEnds) {
    auto* group = new QVBoxLayout;
    group->setSpacing(spacing);
    for (; m <= last; ++m) group->addWidget(view->Bind(Indexed("mech", m)));
    list->addLayout(group);
  }
  // As wide in either mode, so the dialog only grows or shrinks downwards.
  mechanisms->setMinimumWidth(mechanisms->sizeHint().width());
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
