// The platform seam on Qt: message boxes, the common file dialog, the results
// window, showing and hiding the program's windows, the wait cursor, clocks
// and the persistent plot image.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/platform.h"
#include "figures/image_canvas.h"

namespace zorvan {

class MainWindow;
class ImportPreview;

class QtPlatform : public Platform {
 public:
  QtPlatform();

  // The main window that hosts the other windows; set once it exists.
  void Attach(MainWindow* window) { window_ = window; }
  ImageCanvas& Image() { return canvas_; }

  // When set, message boxes are handed here instead of being shown (tests).
  std::function<void(const std::string&)> messageSink;
  // When set, file dialogs are answered here instead of being shown (tests).
  std::function<std::optional<std::string>(bool save, const QString& filter)> fileSink;
  // When set, the import preview is answered here instead of being shown
  // (tests): true for OK.
  std::function<bool(ImportPreview& preview)> previewSink;
  // When set, yes/no questions are answered here instead of being shown
  // (tests): true for yes.
  std::function<bool(const std::string& question)> questionSink;
  // A question with Yes and No; true for Yes.
  bool Ask(const std::string& question);

  void ShowMessage(const std::string& text) override;
  std::optional<std::string> OpenFileName(const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& filter) override;
  bool ReviewImport(std::string_view bytes, ImportOptions& options) override;
  void ResultLine(const std::string& line) override;
  void ClearResults() override;
  void RestoreResults() override;
  void ShowWindow(const std::string& form) override;
  void HideWindow(const std::string& form) override;
  void WaitCursor(bool on) override;
  double SecondsSinceMidnight() override;
  double MonotonicSeconds() override;
  Canvas& PlotCanvas() override { return canvas_; }
  void CopyPlot() override;
  void PrintPlot() override;
  bool RenderPlotFile(const std::string& format, int width, int height, double dpi,
                      const std::function<bool(Canvas&)>& draw, std::string* bytes) override;
  // The export size dialog proposes the size last chosen in it, else the
  // command's (the plot window's).
  bool AskExportSize(int& width, int& height, double& dpi) override;
  // When set, the export size dialog is answered here instead of being shown
  // (tests).
  std::function<bool(int& width, int& height, double& dpi)> exportSizeSink;
  void SessionUsed(const std::string& path) override;

  // When set, the next file dialog is answered with it (a recent file).
  std::optional<std::string> presetFile;

 private:
  std::optional<std::string> FileName(bool save, const std::string& filter);
  bool AskExportSizeOnce(int& width, int& height, double& dpi);

  MainWindow* window_ = nullptr;
  ImageCanvas canvas_;
  QElapsedTimer clock_;
  bool waiting_ = false;
  int exportWidth_ = 0, exportHeight_ = 0;  // the export size last chosen (0: none yet)
  double exportDpi_ = 0;
};

// A file filter of the commands, "description|pattern|description|pattern...", as
// a Qt name filter list: "csv|*.csv|all|*.*" -> "csv (*.csv);;all (*)". A
// description that already names its pattern in parentheses keeps its text;
// ";" between patterns becomes a blank; "*.*" means every file.
QString QtFileFilter(const std::string& filter);

// The extension a save dialog adds to a typed name that has none, from the
// chosen name filter: "csv (*.csv)" -> "csv"; "" for every file ("all (*)").
QString FilterSuffix(const QString& nameFilter);

}  // namespace zorvan
