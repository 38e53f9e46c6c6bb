#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/forms_model.h"
#include "app/state.h"
#include "fit/fit_model.h"
#include "qt/dialog_views.h"

namespace zorvan {

namespace {

constexpr const char* kForm = "FormExpr";
// Digits a number field shows without scrolling.
constexpr int kFieldDigits = 9;

// The widest text a derived caption holds: "0.###e-#" of a small negative
// number.
QString WidestNumber() { return QStringLiteral("-0.000e-00"); }

// The dialog's controls are bound in reading order; the tab order follows it.
struct ExprLayout {
  FormView* view;
  std::vector<QWidget*> chain;  // the widgets that take the focus, in tab order
};

int TextWidth(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text); }

// The widget of a control, keeping its cell while hidden. Number fields are
// as wide as a few digits of the dialog's font, so the columns stay narrow
// and scale with the font.
QWidget* Cell(ExprLayout& x, const std::string& name) {
  QWidget* w = KeepCellWhenHidden(x.view->Bind(name));
  if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setFixedWidth(TextWidth(edit, QString(kFieldDigits, QLatin1Char('0'))) +
                        edit->fontMetrics().height());
  if (w->focusPolicy() != Qt::NoFocus) x.chain.push_back(w);
  return w;
}

QWidget* Cell(ExprLayout& x, const char* base, int i) { return Cell(x, Indexed(base, i)); }

// Wide enough for the widest number the program writes into the caption of
// a label (Cinit, Keq) or a CheckFitted box (the fitted value), so that a new
// value does not move the columns.
void RoomForNumber(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QString text = label->text();
    label->setText(WidestNumber());
    label->setMinimumWidth(label->sizeHint().width());
    label->setText(text);
  } else if (auto* box = qobject_cast<QAbstractButton*>(w)) {
    const QString text = box->text();
    box->setText(WidestNumber());
    box->setMinimumWidth(box->sizeHint().width());
    box->setText(text);
  }
}

QWidget* NumberCaption(ExprLayout& x, const char* base, int i) {
  QWidget* w = Cell(x, base, i);
  RoomForNumber(w);
  return w;
}

// A CheckFitted box; a fit writes the fitted value into its caption.
QWidget* FittedBox(ExprLayout& x, int slot) { return NumberCaption(x, "CheckFitted", slot); }

// A frame as a group box with a grid whose last column takes the spare
// width, so the columns keep their places.
QGridLayout* FrameGrid(ExprLayout& x, const std::string& frame, QGroupBox** box = nullptr) {
  auto* group = static_cast<QGroupBox*>(KeepCellWhenHidden(x.view->Bind(frame)));
  if (box) *box = group;
  auto* grid = new QGridLayout(group);
  // Rows close together, so the whole dialog fits a small screen.
  grid->setVerticalSpacing(std::max(1, grid->verticalSpacing() / 3));
  return grid;
}

void EndGrid(QGridLayout* grid) {
  grid->setColumnStretch(grid->columnCount(), 1);
  grid->setRowStretch(grid->rowCount(), 1);
}

// A caption label and its field side by side.
void Pair(ExprLayout& x, QGridLayout* grid, int row, int col, const std::string& field) {
  grid->addWidget(Cell(x, "Label" + field), row, col);
  grid->addWidget(Cell(x, field), row, col + 1);
}

// Several labels read as one caption ("R" "(Ω)", "λ" " (M/" "Ω)").
QHBoxLayout* Caption(ExprLayout& x, std::initializer_list<const char*> labels, int spacing) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  for (const char* name : labels) row->addWidget(Cell(x, name));
  row->addStretch(1);
  return row;
}

// "k" with a small "f" or "b" below its baseline.
QHBoxLayout* RateCaption(ExprLayout& x, const char* k, const char* sub) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* kLabel = static_cast<QLabel*>(Cell(x, k));
  auto* subLabel = static_cast<QLabel*>(Cell(x, sub));
  QFont small = subLabel->font();
  small.setPointSizeF(small.pointSizeF() * 0.75);
  subLabel->setFont(small);
  kLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  subLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  row->addWidget(kLabel);
  row->addWidget(subLabel);
  row->addStretch(1);
  return row;
}

// Column headers of a table frame in row 0.
void Headers(ExprLayout& x, QGridLayout* grid, int firstColumn, std::initializer_list<const char*> labels) {
  int col = firstColumn;
  for (const char* name : labels) grid->addWidget(Cell(x, name), 0, col++, Qt::AlignBottom);
}

// A value field with its fitting slot: the field, the fitted box, min, max.
void FitColumns(ExprLayout& x, QGridLayout* grid, int row, int col, const char* field, int index, int slot) {
  grid->addWidget(Cell(x, field, index), row, col);
  grid->addWidget(FittedBox(x, slot), row, col + 1);
  grid->addWidget(Cell(x, "TextCmin", slot), row, col + 2);
  grid->addWidget(Cell(x, "TextCmax", slot), row, col + 3);
}

QGroupBox* Instrumental(ExprLayout& x) {
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "Frame3", &box);
  int row = 0;
  for (const char* field : {"Estart", "Eend", "Estep", "V", "td", "txttemp"}) Pair(x, grid, row++, 0, field);
  Pair(x, grid, row, 0, "ComboScan");
  row = 0;
  for (const char* field : {"TextF", "tp", "Epulse", "Noise", "Cdl"}) Pair(x, grid, row++, 2, field);
  grid->addLayout(Caption(x, {"LabelRu", "LabelRuUnit"}, TextWidth(box, QStringLiteral(" "))), row, 2);
  grid->addWidget(Cell(x, "Ru"), row, 3);
  Pair(x, grid, row + 1, 2, "ComboAccuracy");
  Pair(x, grid, row + 2, 2, "TextAccuracyTarget");
  grid->setColumnMinimumWidth(2, TextWidth(box, QStringLiteral("0000")));
  EndGrid(grid);
  return box;
}

QGroupBox* ElectrodeFrame(ExprLayout& x) {
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "Frame7", &box);
  // The eight geometries in two columns, then the fields they use.
  for (int e = 1; e <= 8; ++e) grid->addWidget(Cell(x, "optElectrode", e), (e - 1) % 4, (e - 1) / 4);
  const std::pair<const char*, const char*> kFields[] = {{"LabelARE", "ARE"},
                                                         {"LabelRadius", "radius"},
                                                         {"LabelLength", "leng"},
                                                         {"LabelTextDis", "TextDis"},
                                                         {"LabelRrate", "TextRrate"}};
  int row = 0;
  for (const auto& [label, field] : kFields) {
    grid->addWidget(Cell(x, label), row, 2);
    grid->addWidget(Cell(x, field), row++, 3);
  }
  // "Length (cm)" and "Thick (cm)" take turns in one cell.
  grid->setColumnMinimumWidth(2, TextWidth(box, QStringLiteral("Rotation (rpm):")));
  EndGrid(grid);
  return box;
}

QGroupBox* Electrolyte(ExprLayout& x) {
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "Frame1", &box);
  Pair(x, grid, 0, 0, "TextElectrolyteC");
  grid->addLayout(Caption(x, {"LabelLambda", "LabelLambdaUnit", "LabelOhm"}, 0), 1, 0);
  grid->addWidget(Cell(x, "TextElectrolyteCond"), 1, 1);
  grid->addWidget(Cell(x, "LabelVis"), 2, 0);
  grid->addWidget(Cell(x, "TextVis"), 2, 1);
  EndGrid(grid);
  return box;
}

// How a fit compares the measured curve: its program and window.
QGroupBox* FitWindow(ExprLayout& x) {
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "FrameFit", &box);
  grid->addWidget(Cell(x, "CheckDialogProgram"), 0, 0, 1, 2);
  int row = 1;
  for (const char* field : {"txtFitEmin", "txtFitEmax", "txtFitFirst", "txtFitLast"})
    Pair(x, grid, row++, 0, field);
  EndGrid(grid);
  return box;
}

QGroupBox* Species(ExprLayout& x) {
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "Frame4", &box);
  Headers(x, grid, 1,
          {"LabelSpeciesD", "LabelSpeciesC", "LabelSpeciesCinit", "LabelSpeciesFitted", "LabelSpeciesCmin",
           "LabelSpeciesCmax", "LabelSpeciesCond"});
  for (int k = 1; k <= 4; ++k) {
    grid->addWidget(Cell(x, "specie", k), k, 0);
    grid->addWidget(Cell(x, "D", k), k, 1);
    grid->addWidget(Cell(x, "C", k), k, 2);
    grid->addWidget(NumberCaption(x, "Cinit", k), k, 3);
    grid->addWidget(FittedBox(x, k), k, 4);
    grid->addWidget(Cell(x, "TextCmin", k), k, 5);
    grid->addWidget(Cell(x, "TextCmax", k), k, 6);
    grid->addWidget(Cell(x, "Cond", k - 1), k, 7);
  }
  EndGrid(grid);
  return box;
}

// The check boxes on the form itself and the preconcentration frame.
QVBoxLayout* PreTreatment(ExprLayout& x) {
  auto* column = new QVBoxLayout;
  column->addWidget(Cell(x, "CheckPreEqu"));
  column->addWidget(Cell(x, "CheckPreCon"));
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "FramePre", &box);
  Pair(x, grid, 0, 0, "txtEPre");
  Pair(x, grid, 0, 2, "txtRStir");
  Pair(x, grid, 1, 0, "txtTPre");
  Pair(x, grid, 1, 2, "txtTpreconst");
  Pair(x, grid, 2, 0, "txtPconst");
  EndGrid(grid);
  column->addWidget(box);
  column->addStretch(1);
  return column;
}

QGroupBox* Heterogeneous(ExprLayout& x, QGridLayout** gridOut) {
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "Frame2", &box);
  Headers(x, grid, 0,
          {"LabelHetReaction", "LabelHetN", "LabelHetKs", "LabelHetKsFitted", "LabelHetKsMin",
           "LabelHetKsMax", "LabelHetAlpha", "LabelHetAlphaFitted", "LabelHetAlphaMin", "LabelHetAlphaMax",
           "LabelHetE", "LabelHetEFitted", "LabelHetEMin", "LabelHetEMax"});
  for (int r = 1; r <= 3; ++r) {
    grid->addWidget(Cell(x, "heter", r), r, 0);
    grid->addWidget(Cell(x, "NEL", r), r, 1);
    FitColumns(x, grid, r, 2, "ks", r, FitSlot(FitParam::StdRate, r));
    FitColumns(x, grid, r, 6, "alph", r, FitSlot(FitParam::Alpha, r));
    FitColumns(x, grid, r, 10, "Eze", r, FitSlot(FitParam::EFormal, r));
  }
  EndGrid(grid);
  *gridOut = grid;
  return box;
}

QGroupBox* HomogeneousFrame(ExprLayout& x, QGridLayout** gridOut) {
  QGroupBox* box = nullptr;
  QGridLayout* grid = FrameGrid(x, "Frame6", &box);
  Headers(x, grid, 0, {"LabelHomReaction", "LabelHomP"});
  grid->addLayout(RateCaption(x, "LabelHomKf", "LabelHomKfSub"), 0, 2, Qt::AlignBottom);
  Headers(x, grid, 3, {"LabelHomKfFitted", "LabelHomKfMin", "LabelHomKfMax"});
  grid->addLayout(RateCaption(x, "LabelHomKb", "LabelHomKbSub"), 0, 6, Qt::AlignBottom);
  Headers(x, grid, 7, {"LabelHomKbFitted", "LabelHomKbMin", "LabelHomKbMax", "LabelHomKeq"});
  for (int h = 1; h <= 3; ++h) {
    grid->addWidget(Cell(x, "homo", h), h, 0);
    grid->addWidget(Cell(x, "pl", h), h, 1);
    FitColumns(x, grid, h, 2, "kf", h, FitSlot(FitParam::ForwardRate, h));
    FitColumns(x, grid, h, 6, "kb", h, FitSlot(FitParam::BackwardRate, h));
    grid->addWidget(NumberCaption(x, "LabelKeq", h), h, 10);
  }
  EndGrid(grid);
  *gridOut = grid;
  return box;
}

// The two reaction tables share their first ten columns (reaction, count,
// then two fitted quantities); give them one width each so they line up.
void AlignColumns(QGridLayout* a, QGridLayout* b, int columns) {
  for (int col = 0; col < columns; ++col) {
    int width = 0;
    for (QGridLayout* grid : {a, b})
      for (int row = 0; row < grid->rowCount(); ++row)
        if (QLayoutItem* item = grid->itemAtPosition(row, col))
          width = std::max(width, item->sizeHint().width());
    a->setColumnMinimumWidth(col, width);
    b->setColumnMinimumWidth(col, width);
  }
}

// Runs the activation handler each time the dialog's window becomes the
// active one. A message box shown meanwhile takes the activation away and
// gives it back; that return does not run the handler again.
void RunActivationOnFocus(State& st, FormView* view, FormView::EditRunner runEdit) {
  auto running = std::make_shared<bool>(false);
  QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, view,
                   [&st, view, runEdit, running](QWindow* focus) {
                     if (!focus || *running || focus != view->window()->windowHandle()) return;
                     *running = true;
                     auto activate = [&st] {
                       Form* f = st.forms.FindForm(kForm);
                       if (f && st.forms.onActivate) st.forms.onActivate(*f);
                     };
                     if (runEdit) {
                       runEdit(activate);
                     } else {
                       activate();
                       view->Refresh();
                     }
                     *running = false;
                   });
}

}  // namespace

FormView* BuildExprView(State& st, FormView::EditRunner runEdit, QWidget* parent) {
  auto* view = new FormView(st, kForm, runEdit, parent);
  ExprLayout x{view, {}};
  auto* top = new QVBoxLayout(view);

  auto* upper = new QHBoxLayout;
  upper->addWidget(Instrumental(x));
  upper->addWidget(ElectrodeFrame(x));
  auto* electrolyte = new QVBoxLayout;
  electrolyte->addWidget(Electrolyte(x));

  electrolyte->addStretch(1);
  upper->addLayout(electrolyte, 1);
  top->addLayout(upper);

  auto* middle = new QHBoxLayout;
  middle->addWidget(Species(x));
  middle->addLayout(PreTreatment(x), 1);
  top->addLayout(middle);

  QGridLayout* heterGrid = nullptr;
  QGridLayout* homoGrid = nullptr;
  top->addWidget(Heterogeneous(x, &heterGrid));

  auto* lower = new QHBoxLayout;
  lower->addWidget(HomogeneousFrame(x, &homoGrid));
  lower->addWidget(FitWindow(x), 0, Qt::AlignTop);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(Cell(x, "CheckDialogProgram"), 0, Qt::AlignRight);
  buttons->addStretch(1);
  buttons->addWidget(Cell(x, "cmdUseFitted"), 0, Qt::AlignRight);
  auto* ok = static_cast<QPushButton*>(Cell(x, "cmdOK"));
  ok->setDefault(true);
  buttons->addWidget(ok, 0, Qt::AlignRight);
  lower->addLayout(buttons, 1);
  top->addLayout(lower);
  top->addStretch(1);

  AlignColumns(heterGrid, homoGrid, 10);
  for (size_t i = 1; i < x.chain.size(); ++i) QWidget::setTabOrder(x.chain[i - 1], x.chain[i]);

  RunActivationOnFocus(st, view, std::move(runEdit));
  view->Refresh();
  return view;
}

}  // namespace zorvan
