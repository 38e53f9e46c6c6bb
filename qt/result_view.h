// The results window FormResult: print lines in a fixed-pitch font so that
// the 14-column zones line up; read-only, selectable and copyable, scrolling.
#pragma once

#include <QPlainTextEdit>

namespace zorvan {

class ResultView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ResultView(QWidget* parent = nullptr);

  // One print line at the end; the view follows the newest line.
  void PrintLine(const QString& line);
  // Erases the text; the next line is printed at the top.
  void ClearLines();
  // Puts back the text the last ClearLines erased.
  void RestoreLines();
  int LineCount() const { return lines_; }
  QSize sizeHint() const override;

 private:
  int lines_ = 0;
  QString cleared_;
  int clearedLines_ = 0;
};

}  // namespace zorvan
