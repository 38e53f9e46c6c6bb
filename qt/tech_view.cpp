/*
 * Builds the technique form by binding its named controls to a new FormView and stacking them top
 * to bottom: the technique frame, a check box and the OK button.
 */
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/forms_model.h"
#include "qt/dialog_views.h"

namespace zorvan {

FormView* BuildTechView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  auto* view = new FormView(st, "FormTech", std::move(runEdit), parent);
  auto* top = new QVBoxLayout(view);

  // The five techniques, numbered as the parameter set counts them.
  auto* techniques = static_cast<QGroupBox*>(view->Bind("Frame3"));
  auto* techniquesLayout = new QVBoxLayout(techniques);
  for (int i = 1; i <= 5; ++i)
    techniquesLayout->addWidget(KeepCellWhenHidden(view->Bind(Indexed("optTech", i))));
  top->addWidget(techniques);

  top->addWidget(KeepCellWhenHidden(view->Bind("CheckDigital")));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // The cast is unchecked, as for Frame3, so the control bound under this name must really be a
  // push button.
  auto* ok = static_cast<QPushButton*>(view->Bind("CmdOK"));
  ok->setDefault(true);
  buttons->addWidget(ok);
  top->addLayout(buttons);

  view->Refresh();
  return view;
}

}  // namespace zorvan
