// Import Data's preview: what the chosen file holds as the importer reads it
// (layout, columns, units, sign, cycle and the first rows), with the columns,
// the sign rule and the cycle open to change before the import runs.
#pragma once

#include <QDialog>
#include <string>
#include <string_view>

#include "params/curve_import.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

namespace zorvan {

class ImportPreview : public QDialog {
  Q_OBJECT

 public:
  ImportPreview(std::string_view bytes, const ImportOptions& options, QWidget* parent = nullptr);

  const ImportOptions& Options() const { return options_; }
  const ImportResult& Result() const { return result_; }

  QLabel* FormatLabel() const { return format_; }
  QLabel* UnitsLabel() const { return units_; }
  QLabel* StatusLabel() const { return status_; }
  QComboBox* EColumnBox() const { return eColumn_; }
  QComboBox* IColumnBox() const { return iColumn_; }
  QCheckBox* SignBox() const { return sign_; }
  QComboBox* CycleBox() const { return cycle_; }
  QTableWidget* Rows() const { return rows_; }

 private:
  void Reread();
  void Show();

  std::string bytes_;
  ImportOptions options_;
  ImportResult result_;
  bool showing_ = false;
  QLabel* format_;
  QLabel* units_;
  QLabel* status_;
  QComboBox* eColumn_;
  QComboBox* iColumn_;
  QCheckBox* sign_;
  QComboBox* cycle_;
  QTableWidget* rows_;
};

}  // namespace zorvan
