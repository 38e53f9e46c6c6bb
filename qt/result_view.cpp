/*
 * Appends printed lines to a text widget, counting them to know when a line break is due, and
 * keeps one erased text with its count for restoring.
 */
#include "qt/result_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextCursor>

namespace zorvan {

ResultView::ResultView(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("FormResult"));
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  setFont(font);
}

void ResultView::PrintLine(const QString& line) {
  // A cursor of its own edits the document without moving the widget's cursor.
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one block, which the first line fills.
  if (lines_ > 0) cursor.insertBlock();
  cursor.insertText(line);
  ++lines_;
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ResultView::ClearLines() {
  // Must precede clear(); a second clear in a row overwrites the saved text with an empty one.
  cleared_ = toPlainText();
  clearedLines_ = lines_;
  clear();
  lines_ = 0;
}

void ResultView::RestoreLines() {
  // Replaces anything printed since the clear.
  setPlainText(cleared_);
  lines_ = clearedLines_;
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QSize ResultView::sizeHint() const {
  // Five print zones wide, twenty lines high.
  const QFontMetrics fm(font());
  return QSize(fm.horizontalAdvance(QLatin1Char('0')) * 14 * 5 + 40, fm.lineSpacing() * 20 + 20);
}

}  // namespace zorvan
