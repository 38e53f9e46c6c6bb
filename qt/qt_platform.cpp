/*
 * Carries out what the program asks of its surroundings: questions, messages, file names, the
 * import preview, result lines, cursors, clocks and plot output. Requests that concern the main
 * window go to window_ and are dropped while it is null. Where a sink is set, it answers in place
 * of the dialog. The waiting_ flag records whether the hourglass is up, and dialogs that may open
 * during a long command put an arrow over it and take it off again.
 */
#include "qt/qt_platform.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "qt/import_preview.h"
#include "qt/main_window.h"
#include "qt/result_view.h"

namespace zorvan {

// Started here because MonotonicSeconds reads the time elapsed since this moment.
QtPlatform::QtPlatform() { clock_.start(); }

namespace {

// A message box at least as wide as its title needs, so that a short text
// does not cut the title to its first letter.
void WidenForTitle(QMessageBox& box) {
  // Relies on the message box using a grid layout; with another layout the box keeps its own
  // width.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
  // A spacer in a new row across all columns forces the width: a title 50 pixels wide gives at
  // least 210. The layout owns the spacer.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                1, grid->columnCount());
}

}  // namespace

bool QtPlatform::Ask(const std::string& question) {
  if (questionSink) return questionSink(question);
  QMessageBox box(QMessageBox::Question, QStringLiteral("Zorvan"), QString::fromStdString(question),
                  QMessageBox::Yes | QMessageBox::No, window_);
  // Enter answers No, and so does closing the box, so only a deliberate Yes returns true.
  box.setDefaultButton(QMessageBox::No);
  WidenForTitle(box);
  return box.exec() == QMessageBox::Yes;
}

void QtPlatform::ShowMessage(const std::string& text) {
  // The sink gets the bare text; the hint added below appears only in the box.
  if (messageSink) {
    messageSink(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zorvan"), QString::fromStdString(text),
                  QMessageBox::Ok, window_);
  // What to do about a command that has nothing to work on.
  if (text == "Error: No data!")
    box.setInformativeText(
        QStringLiteral("Import a measured curve (File \u203A Import Data...) or simulate one "
                       "(Run \u203A Simulate) first."));
  WidenForTitle(box);
  // The box is answered with the ordinary pointer, also while a long command
  // shows the hourglass.
  if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (waiting_) QApplication::restoreOverrideCursor();
}

// Turns a list of description|patterns pairs into Qt's form. For example, "Data
// (*.txt;*.dat)|*.txt;*.dat|All|*.*" becomes "Data (*.txt *.dat);;All (*)".
QString QtFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(filter);
  while (std::getline(in, part, '|')) parts.push_back(part);
  QStringList filters;
  // Takes the parts two at a time; a last description without patterns is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString description = QString::fromStdString(parts[i]).trimmed();
    QStringList patterns;
    for (const QString& p :
         QString::fromStdString(parts[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      // Read as a wildcard, *.* would demand a dot in the name; * also admits names without an
      // extension.
      patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    const QString joined = patterns.join(QLatin1Char(' '));
    // "parameter (*.par)" already names its pattern.
    if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
      filters << description.left(description.lastIndexOf(QLatin1Char('('))).trimmed() +
                     QStringLiteral(" (") + joined + QLatin1Char(')');
    else
      filters << description + QStringLiteral(" (") + joined + QLatin1Char(')');
  }
  if (filters.isEmpty()) filters << QStringLiteral("all (*)");
  return filters.join(QStringLiteral(";;"));
}

// The first pattern decides: "Data (*.txt *.dat)" gives txt. A pattern with a further star, or one
// like * that names no extension, gives an empty suffix.
QString FilterSuffix(const QString& nameFilter) {
  const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return {};
  const QString first = nameFilter.mid(open + 1, close - open - 1).section(QLatin1Char(' '), 0, 0);
  if (!first.startsWith(QStringLiteral("*.")) || first.size() < 3 || first.indexOf(QLatin1Char('*'), 1) >= 0)
    return {};
  return first.mid(2);
}

// Three sources in order: a preset name, the sink, then the dialog. An empty result means no file
// was chosen.
std::optional<std::string> QtPlatform::FileName(bool save, const std::string& filter) {
  if (presetFile) {
    auto preset = std::move(presetFile);
    // A preset serves one request. The reset is needed because a moved-from optional still counts
    // as holding a value.
    presetFile.reset();
    return preset;
  }
  const QString filters = QtFileFilter(filter);
  if (fileSink) return fileSink(save, filters);
  if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  QFileDialog dialog(window_, save ? QStringLiteral("Save As") : QStringLiteral("Open"), QString(), filters);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save) {
    // A typed name without an extension gets the chosen filter's.
    dialog.setDefaultSuffix(FilterSuffix(filters.section(QStringLiteral(";;"), 0, 0)));
    // Keeps the suffix in step when the user picks another filter; one such as "all (*)" clears
    // it, and nothing is appended.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& f) { dialog.setDefaultSuffix(FilterSuffix(f)); });
  }
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (waiting_) QApplication::restoreOverrideCursor();
  if (!accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString name = dialog.selectedFiles().constFirst();
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<std::string> QtPlatform::OpenFileName(const std::string& filter) {
  return FileName(false, filter);
}
std::optional<std::string> QtPlatform::SaveFileName(const std::string& filter) {
  return FileName(true, filter);
}

// The preview starts from the caller's options, which are replaced only when it is accepted.
bool QtPlatform::ReviewImport(std::string_view bytes, ImportOptions& options) {
  ImportPreview preview(bytes, options, window_);
  bool ok = false;
  if (previewSink) {
    ok = previewSink(preview);
  } else {
    if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    ok = preview.exec() == QDialog::Accepted;
    if (waiting_) QApplication::restoreOverrideCursor();
  }
  if (ok) options = preview.Options();
  return ok;
}

void QtPlatform::ResultLine(const std::string& line) {
  if (window_) window_->Results()->PrintLine(QString::fromStdString(line));
}

void QtPlatform::ClearResults() {
  if (window_) window_->Results()->ClearLines();
}

void QtPlatform::RestoreResults() {
  if (window_) window_->Results()->RestoreLines();
}

void QtPlatform::ShowWindow(const std::string& form) {
  if (window_) window_->ShowFormWindow(form);
}

void QtPlatform::HideWindow(const std::string& form) {
  if (window_) window_->HideFormWindow(form);
}

void QtPlatform::WaitCursor(bool on) {
  // Qt stacks override cursors, so a repeated call must not push or pop again: two pushes and one
  // restore would leave the hourglass up.
  if (on == waiting_) return;
  waiting_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// Wall-clock time that falls back to 0 at midnight, so a difference taken across midnight is
// negative.
double QtPlatform::SecondsSinceMidnight() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

// Counts from the platform's construction; 1,500,000,000 ns gives 1.5.
double QtPlatform::MonotonicSeconds() { return static_cast<double>(clock_.nsecsElapsed()) * 1e-9; }

void QtPlatform::CopyPlot() {
  if (window_) window_->CopyPlotToClipboard();
}

void QtPlatform::PrintPlot() {
  if (window_) window_->PrintPlot();
}

bool QtPlatform::RenderPlotFile(const std::string& format, int width, int height, double dpi,
                                const std::function<bool(Canvas&)>& draw, std::string* bytes) {
  // Passes the plot canvas's font along for the file's text.
  return RenderPicture(format, width, height, dpi, canvas_.Font(), draw, bytes);
}

bool QtPlatform::AskExportSize(int& width, int& height, double& dpi) {
  // A positive exportWidth_ marks a remembered size, which then replaces the caller's proposal:
  // 800 comes up as 1200 if 1200 was accepted last. This holds for the caller's variables even
  // when the user then cancels.
  if (exportWidth_ > 0) width = exportWidth_, height = exportHeight_, dpi = exportDpi_;
  const bool ok = AskExportSizeOnce(width, height, dpi);
  if (ok) exportWidth_ = width, exportHeight_ = height, exportDpi_ = dpi;
  return ok;
}

bool QtPlatform::AskExportSizeOnce(int& width, int& height, double& dpi) {
  if (exportSizeSink) return exportSizeSink(width, height, dpi);
  QDialog dialog(window_);
  dialog.setWindowTitle(QStringLiteral("Export Plot"));
  auto* form = new QFormLayout(&dialog);
  auto spin = [&](int value, int lo, int hi, const QString& suffix) {
    auto* box = new QSpinBox(&dialog);
    // The range must come before the value, since a spin box starts at 0 to 99 and would cut 1200
    // to 99.
    box->setRange(lo, hi);
    box->setValue(std::clamp(value, lo, hi));
    box->setSuffix(suffix);
    return box;
  };
  QSpinBox* w = spin(width, 16, 20000, QStringLiteral(" px"));
  QSpinBox* h = spin(height, 16, 20000, QStringLiteral(" px"));
  // The resolution is edited in whole dpi, so 299.7 is offered as 300.
  QSpinBox* r = spin(static_cast<int>(std::lround(dpi)), 24, 2400, QStringLiteral(" dpi"));
  w->setObjectName(QStringLiteral("ExportWidth"));
  h->setObjectName(QStringLiteral("ExportHeight"));
  r->setObjectName(QStringLiteral("ExportDpi"));
  form->addRow(QStringLiteral("&Width:"), w);
  form->addRow(QStringLiteral("&Height:"), h);
  form->addRow(QStringLiteral("&Resolution:"), r);
  // For example, 1200 px at 300 dpi makes a vector figure 4 inches wide.
  auto* note = new QLabel(QStringLiteral("The size in pixels is the PNG image's; an SVG or PDF figure is "
                                         "drawn as lines and text at size / resolution inches."),
                          &dialog);
  note->setWordWrap(true);
  form->addRow(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (waiting_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (waiting_) QApplication::restoreOverrideCursor();
  if (!ok) return false;
  // Written only after OK; cancelling the dialog leaves the arguments as they came in.
  width = w->value();
  height = h->value();
  dpi = r->value();
  return true;
}

// Call this only once a session has really been saved or opened: it also clears the unsaved-work
// flag, on which the question at closing depends.
void QtPlatform::SessionUsed(const std::string& path) {
  if (window_) window_->AddRecentSession(QString::fromStdString(path));
  if (window_) window_->WorkSaved();
}

}  // namespace zorvan
