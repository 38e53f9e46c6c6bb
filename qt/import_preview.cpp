/*
 * Builds the dialog over its own copy of the file's bytes, a set of import options and the result
 * of the last read. A change to a column, the sign box or the cycle writes one option and then
 * reads the bytes again from the start, so the result comes from a full read with the current
 * options. Show then refills the widgets from that result. Refilling fires the same signals a
 * user's change does, so showing_ is set for its duration and the handlers return early.
 */
#include "qt/import_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zorvan {

namespace {

// 2nd, 3rd, 4th, 11th, 21st.
std::string Ordinal(int n) {
  const int tens = n % 100, units = n % 10;
  // The teens are tested before the last digit: 112 gives tens 12 and so "112th", while 122 gives
  // tens 22, units 2 and "122nd".
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : units == 1             ? "st"
                       : units == 2             ? "nd"
                       : units == 3             ? "rd"
                                                : "th";
  return std::to_string(n) + suffix;
}

}  // namespace

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ImportPreview::ImportPreview(std::string_view bytes, const ImportOptions& options, QWidget* parent)
    : QDialog(parent), bytes_(bytes), options_(options) {
  setWindowTitle(QStringLiteral("Import Data"));
  format_ = new QLabel(this);
  units_ = new QLabel(this);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  eColumn_ = new QComboBox(this);
  iColumn_ = new QComboBox(this);
  sign_ = new QCheckBox(QStringLiteral("Reduction current positive (reverse the instrument's sign)"), this);
  cycle_ = new QComboBox(this);
  rows_ = new QTableWidget(this);
  rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows_->verticalHeader()->setVisible(false);
  rows_->setMinimumSize(520, 200);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Format:"), format_);
  form->addRow(QStringLiteral("E column:"), eColumn_);
  form->addRow(QStringLiteral("I column:"), iColumn_);
  form->addRow(QStringLiteral("Units:"), units_);
  form->addRow(QStringLiteral("Sign:"), sign_);
  form->addRow(QStringLiteral("Cycle:"), cycle_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("First rows of the file:"), this));
  layout->addWidget(rows_);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  connect(eColumn_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Clearing a combo box reports index -1, which is no choice of a column.
    if (showing_ || index < 0) return;
    // The options name a column by its number as text, counted from 1, while the box counts from
    // 0: the third entry, index 2, is stored as "3".
    options_.eColumn = std::to_string(index + 1);
    Reread();
  });
  connect(iColumn_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_ || index < 0) return;
    options_.iColumn = std::to_string(index + 1);
    Reread();
  });
  // For a file of a known instrument the box reverses its sign rule; for any
  // other file (taken as reduction current positive) it reverses the currents.
  connect(sign_, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    if (result_.fileOxidationPositive)
      options_.keepFileSign = !on;
    else
      options_.reverseSign = on;
    Reread();
  });
  connect(cycle_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_ || index < 0) return;
    // The two fixed entries come before the numbered cycles, so index 2 is cycle 1 and index 4 is
    // cycle 3. Show uses the inverse, cycle + 1.
    options_.cycle = index == 0 ? kImportFirstCompleteCycle : index == 1 ? kImportAllCycles : index - 1;
    Reread();
  });
  // The first read fills the widgets, so it comes after all of them have been created.
  Reread();
}

void ImportPreview::Reread() {
  result_ = ReadCurveImport(bytes_, options_);
  Show();
}

void ImportPreview::Show() {
  showing_ = true;
  const ImportResult& r = result_;
  // The layout in parentheses where one was found ("tab separated").
  format_->setText(
      Text(std::string(ImportFormatName(r.format)) + (r.layout.empty() ? "" : " (" + r.layout + ")")));

  QStringList names;
  for (const std::string& c : r.columns) names << Text(c);
  for (QComboBox* box : {eColumn_, iColumn_}) {
    box->clear();
    box->addItems(names);
  }
  // The result counts columns from 0, as the boxes do, so no shift is needed here. An index of -1
  // leaves the box without a selection.
  eColumn_->setCurrentIndex(r.eColumn);
  iColumn_->setCurrentIndex(r.iColumn);
  units_->setText(Text("E in " + r.eUnit + ", I in " + r.iUnit + " (imported as V and A)"));

  // Always usable: the importer may not know the file's sign rule.
  sign_->setEnabled(true);
  // Text and tick are set together because the box stands for a different option in each case.
  // With keepFileSign the tick is inverted, matching the toggled handler.
  if (r.fileOxidationPositive) {
    sign_->setText(QStringLiteral("Reduction current positive (reverse the instrument's sign)"));
    sign_->setChecked(!options_.keepFileSign);
    sign_->setToolTip(QStringLiteral("The file has oxidation current positive."));
  } else {
    sign_->setText(QStringLiteral("Reverse the current's sign (the file has oxidation current positive)"));
    sign_->setChecked(options_.reverseSign);
    sign_->setToolTip(QStringLiteral("Taken as the program's sign: reduction current positive."));
  }

  cycle_->clear();
  cycle_->addItem(QStringLiteral("first complete cycle"));
  cycle_->addItem(QStringLiteral("all cycles"));
  for (int c = 1; c <= r.cycleCount; ++c) {
    // Cycles count from 1 and the flags from 0: cycle 3 needs at least three flags and reads flag
    // 2. A cycle without a flag is marked incomplete.
    const bool complete = static_cast<size_t>(c) <= r.cycleComplete.size() && r.cycleComplete[c - 1];
    cycle_->addItem(QString::number(c) + (complete ? QString() : QStringLiteral(" (incomplete)")));
  }
  // A cycle number outside 1 to cycleCount falls through to the first entry.
  if (options_.cycle == kImportAllCycles)
    cycle_->setCurrentIndex(1);
  else if (options_.cycle >= 1 && options_.cycle <= r.cycleCount)
    cycle_->setCurrentIndex(options_.cycle + 1);
  else
    cycle_->setCurrentIndex(0);

  rows_->clear();
  int width = static_cast<int>(r.columns.size());
  // Rows may have more cells than there are column names. With three names and a row of five cells
  // the table is five wide, and the last two headers read "column 4" and "column 5".
  for (const auto& row : r.firstRows) width = std::max(width, static_cast<int>(row.size()));
  rows_->setColumnCount(width);
  rows_->setRowCount(static_cast<int>(r.firstRows.size()));
  QStringList headers;
  for (int c = 0; c < width; ++c) {
    QString h = c < static_cast<int>(r.columns.size()) ? Text(r.columns[static_cast<size_t>(c)])
                                                       : QStringLiteral("column %1").arg(c + 1);
    if (c == r.eColumn) h = QStringLiteral("E: ") + h;
    if (c == r.iColumn) h = QStringLiteral("I: ") + h;
    headers << h;
  }
  rows_->setHorizontalHeaderLabels(headers);
  // The table takes ownership of the items. A row shorter than the table leaves cells without an
  // item, hence the null check before scrolling to the E column.
  for (size_t k = 0; k < r.firstRows.size(); ++k)
    for (size_t c = 0; c < r.firstRows[k].size(); ++c)
      rows_->setItem(static_cast<int>(k), static_cast<int>(c), new QTableWidgetItem(Text(r.firstRows[k][c])));
  rows_->resizeColumnsToContents();
  if (r.eColumn >= 0 && rows_->rowCount() > 0) {
    if (QTableWidgetItem* item = rows_->item(0, r.eColumn)) rows_->scrollToItem(item);
  }

  if (!r.error.empty()) {
    status_->setText(Text("ReadData Error: " + r.error));
  } else {
    std::string s = std::to_string(r.points.size()) + " points";
    if (r.cycle > 0)
      s += ", cycle " + std::to_string(r.cycle) + " of " + std::to_string(r.cycleCount);
    else if (r.cycleCount > 1)
      s += ", all " + std::to_string(r.cycleCount) + " cycles";
    if (r.keepEvery > 1) s += " (every " + Ordinal(r.keepEvery) + " of " + std::to_string(r.readPoints) + ")";
    if (r.skippedRows > 0) s += "; " + std::to_string(r.skippedRows) + " rows without E and I skipped";
    if (r.negated) s += "; current sign reversed";
    status_->setText(Text(s));
  }
  // Cleared only after the last widget is filled; left set, it would make the handlers ignore the
  // user's changes.
  showing_ = false;
}

}  // namespace zorvan
