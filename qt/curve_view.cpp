#include "qt/curve_view.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "app/curve_list.h"
#include "app/forms_model.h"
#include "app/state.h"

namespace zorvan {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The details after a curve's name in the list.
std::string Details(const State& st, int position) {
  const std::string line = CurveListLine(st, position);
  const size_t open = line.find("  (");
  return open == std::string::npos ? "" : line.substr(open + 2);
}

}  // namespace

FormView* BuildCurveView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  auto* view = new FormView(st, "FormCurves", runEdit, parent);
  auto* top = new QVBoxLayout(view);
  auto* list = new QListWidget(view);
  list->setObjectName(QStringLiteral("listCurves"));
  list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  list->setMinimumSize(420, 260);
  top->addWidget(list, 1);

  auto* buttons = new QHBoxLayout;
  for (const char* name : {"cmdCurveRemove", "cmdCurveTarget", "cmdCurveList"})
    buttons->addWidget(view->Bind(name));
  buttons->addStretch(1);
  top->addLayout(buttons);

  // What a click does goes through the window's controls: the curve's
  // number, then the button, so the desktop and a script share one path.
  auto press = [&st, runEdit](int position, const char* button, const std::string* name) {
    runEdit([&st, position, button, name] {
      SetText(st.forms, st.forms.At("FormCurves", "txtCurveNumber"), std::to_string(position));
      if (name) SetText(st.forms, st.forms.At("FormCurves", "txtCurveName"), *name);
      UserClick(st.forms, st.forms.At("FormCurves", button));
    });
  };
  // The selected row is the number the buttons act on.
  QObject::connect(list, &QListWidget::currentRowChanged, view, [&st, runEdit](int row) {
    if (row < 0) return;
    runEdit([&st, row] {
      SetText(st.forms, st.forms.At("FormCurves", "txtCurveNumber"), std::to_string(row + 1));
    });
  });
  QObject::connect(list, &QListWidget::itemChanged, view, [&st, list, press](QListWidgetItem* item) {
    const int position = list->row(item) + 1;
    const CurveRecord* r = st.curves.At(position);
    if (!r) return;
    const bool on = item->checkState() == Qt::Checked;
    const std::string name = item->data(Qt::EditRole).toString().toStdString();
    if (on != r->visible) press(position, on ? "cmdCurveShow" : "cmdCurveHide", nullptr);
    if (name != r->name) press(position, "cmdCurveRename", &name);
  });

  view->afterRefresh = [&st, list] {
    const QSignalBlocker block(list);
    const int count = static_cast<int>(st.curves.curves.size());
    while (list->count() > count) delete list->takeItem(list->count() - 1);
    while (list->count() < count) list->addItem(new QListWidgetItem);
    for (int k = 0; k < count; ++k) {
      const CurveRecord& r = st.curves.curves[static_cast<size_t>(k)];
      QListWidgetItem* item = list->item(k);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
      item->setCheckState(r.visible ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::EditRole, Q(r.name));
      item->setData(Qt::ToolTipRole, Q(Details(st, k + 1)));
      QFont font = item->font();
      font.setBold(r.id == st.curves.target);
      item->setFont(font);
    }
  };
  view->Refresh();
  return view;
}

}  // namespace zorvan
