#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/forms_model.h"
#include "app/scheme_controls.h"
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
  // The custom scheme beside the list: the notation, the grid of the step
  // and species numbers (one field per quantity, its values in order), and
  // the derived table of steps with the species preview.
  auto* row = new QHBoxLayout;
  row->addWidget(mechanisms, 0, Qt::AlignTop);
  auto* scheme = static_cast<QGroupBox*>(view->Bind("FrameScheme"));
  auto* grid = new QGridLayout(scheme);
  grid->addWidget(view->Bind("LabelTextScheme"), 0, 0);
  grid->addWidget(view->Bind("TextScheme"), 0, 1, 1, 3);
  int i = 0;
  for (const SchemeField& field : kSchemeFields) {
    const int r = 1 + i / 2, c = 2 * (i % 2);
    grid->addWidget(view->Bind(std::string("Label") + field.control), r, c);
    grid->addWidget(view->Bind(field.control), r, c + 1);
    ++i;
  }
  auto* steps = static_cast<QLabel*>(view->Bind("LabelSchemeSteps"));
  auto* species = static_cast<QLabel*>(view->Bind("LabelSchemeSpecies"));
  steps->setWordWrap(true);
  species->setWordWrap(true);
  grid->addWidget(steps, 6, 0, 1, 4);
  grid->addWidget(species, 7, 0, 1, 4);
  grid->setRowStretch(8, 1);
  row->addWidget(scheme, 1);
  top->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(view->Bind("CheckScheme"));
  buttons->addStretch(1);
  auto* ok = static_cast<QPushButton*>(view->Bind("Command1"));
  ok->setDefault(true);
  buttons->addWidget(ok);
  top->addLayout(buttons);

  view->Refresh();
  return view;
}

}  // namespace zorvan
