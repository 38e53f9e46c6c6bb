/*
 * Shows the state's curves as rows and turns the user's ticks, renames and row selections into
 * writes to the forms model. Those writes pass through the edit runner, which must be callable
 * because the handlers call it directly. The curve records stay the authority: the afterRefresh
 * hook copies them back into the rows. A row is tied to its curve by position alone, so row 0 is
 * curve number 1.
 */
#include "qt/curve_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "app/curve_list.h"
#include "app/forms_model.h"
#include "app/state.h"

namespace zorvan {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What the list says of a curve beside its name: its kind, points, range
// and whether it is the fit's data.
std::string Details(const State& st, int position) {
  // Cuts the text between the two-space bracket and the last closing bracket, then looks behind it
  // for the target mark. A line like "A  (x, 5) fit target" would give "x, 5, fit target"; a line
  // without the opening gives an empty text.
  const std::string line = CurveListLine(st, position);
  const size_t open = line.find("  (");
  if (open == std::string::npos) return "";
  std::string details = line.substr(open + 3);
  const size_t close = details.rfind(')');
  std::string tail = close == std::string::npos ? "" : details.substr(close + 1);
  details = details.substr(0, close);
  if (tail.find("fit target") != std::string::npos) details += ", fit target";
  return details;
}

}  // namespace

FormView* BuildCurveView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  auto* view = new FormView(st, "FormCurves", runEdit, parent);
  auto* top = new QVBoxLayout(view);
  auto* list = new QTreeWidget(view);
  list->setObjectName(QStringLiteral("listCurves"));
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("Curve"), QStringLiteral("Details")});
  list->setRootIsDecorated(false);
  list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list->header()->setStretchLastSection(true);
  list->setMinimumSize(520, 280);
  top->addWidget(list, 1);

  auto* buttons = new QHBoxLayout;
  // Only these three buttons become widgets; the number and name fields are written in the model
  // without being shown here.
  for (const char* name : {"cmdCurveRemove", "cmdCurveTarget", "cmdCurveList"})
    buttons->addWidget(view->Bind(name));
  buttons->addStretch(1);
  top->addLayout(buttons);

  // What a click does goes through the window's controls: the curve's
  // number, then the button, so the desktop and a script share one path.
  auto press = [&st, runEdit](int position, const char* button, const std::string* name) {
    // The number and name are set before the click because the button's handler finds its curve
    // through them. The name is passed as a pointer to the caller's string, so the runner must
    // finish the write before it returns.
    runEdit([&st, position, button, name] {
      SetText(st.forms, st.forms.At("FormCurves", "txtCurveNumber"), std::to_string(position));
      if (name) SetText(st.forms, st.forms.At("FormCurves", "txtCurveName"), *name);
      UserClick(st.forms, st.forms.At("FormCurves", button));
    });
  };
  // The selected row is the number the buttons act on.
  QObject::connect(list, &QTreeWidget::currentItemChanged, view, [&st, list, runEdit](QTreeWidgetItem* item) {
    // An emptied list reports a null item, which leaves the number field as it was.
    const int row = item ? list->indexOfTopLevelItem(item) : -1;
    if (row < 0) return;
    runEdit([&st, row] {
      SetText(st.forms, st.forms.At("FormCurves", "txtCurveNumber"), std::to_string(row + 1));
    });
  });
  QObject::connect(list, &QTreeWidget::itemChanged, view, [&st, list, press](QTreeWidgetItem* item, int) {
    const int position = list->indexOfTopLevelItem(item) + 1;
    const CurveRecord* r = st.curves.At(position);
    if (!r) return;
    // Both values are read before either press, since a refresh after the first one rewrites the
    // item from the model.
    const bool on = item->checkState(0) == Qt::Checked;
    const std::string name = item->text(0).toStdString();
    // The signal does not tell a tick from a rename, so each value is compared with the record.
    // Unticking a visible second row writes "2" and clicks cmdCurveHide.
    if (on != r->visible) press(position, on ? "cmdCurveShow" : "cmdCurveHide", nullptr);
    if (name != r->name) press(position, "cmdCurveRename", &name);
  });

  view->afterRefresh = [&st, list] {
    // Filling the rows would otherwise emit itemChanged and send half-updated rows back as the
    // user's edits.
    const QSignalBlocker block(list);
    // Rows are added or dropped only at the end, so the remaining items survive a refresh. A taken
    // item belongs to the caller and is therefore deleted.
    const int count = static_cast<int>(st.curves.curves.size());
    while (list->topLevelItemCount() > count) delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
    while (list->topLevelItemCount() < count) list->addTopLevelItem(new QTreeWidgetItem);
    for (int k = 0; k < count; ++k) {
      const CurveRecord& r = st.curves.curves[static_cast<size_t>(k)];
      QTreeWidgetItem* item = list->topLevelItem(k);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
      item->setCheckState(0, r.visible ? Qt::Checked : Qt::Unchecked);
      item->setText(0, Q(r.name));
      item->setText(1, Q(Details(st, k + 1)));
      QFont font = item->font(0);
      font.setBold(r.id == st.curves.target);  // the fit's data
      item->setFont(0, font);
    }
  };
  // Comes after the hook is set, so that this first refresh already fills the list.
  view->Refresh();
  return view;
}

}  // namespace zorvan
