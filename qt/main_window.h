// The main window MDIForm1: the multiple-document frame with the program's
// only menu bar. The menu tree is built from the forms model's menu items;
// each item runs its command through RunMenuCommand, the same dispatch the
// batch front end uses. The plot and results windows are child windows of the
// frame; the dialogs are modeless windows of their own.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zorvan {

struct State;
class QtPlatform;
class CommandRunner;
class FormView;
class PlotWindow;
class ResultView;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // st has been through InitState; the window attaches itself to platform.
  MainWindow(State& st, QtPlatform& platform, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Chooses a menu item as the user does: runs its command (an information
  // message for a command this build does not carry yet), then shows the
  // model's state everywhere.
  void RunMenu(const std::string& item);
  // The one place where the screen follows the model: the menu items'
  // captions, enabled and visible flags and every dialog's controls.
  void SyncFromModel();
  // Runs a write of a user's edit in a dialog, as RunMenu runs a command.
  void RunEdit(const std::function<void()>& write);

  // The long command running on the worker thread, if any (its progress bar
  // and Cancel button are in the status bar).
  CommandRunner* Runner() const { return runner_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QLabel* ProgressLabel() const { return progressLabel_; }

  // The action of a menu item (for a submenu, its menu's action).
  QAction* MenuAction(const std::string& item) const;
  PlotWindow* Plot() const { return plot_; }
  ResultView* Results() const { return results_; }
  QMdiArea* Area() const { return area_; }
  // The on-screen window of a form, created on first use.
  QWidget* FormWindow(const std::string& form);

  // The platform's window operations.
  void ShowFormWindow(const std::string& form);
  void HideFormWindow(const std::string& form);

  // Copy to Clipboard and Print: the plot window's persistent image. Print
  // asks in the print dialog where to print (a printer or a PDF file).
  void CopyPlotToClipboard();
  void PrintPlot();
  // When set, answers the print dialog instead of showing it (tests): false
  // cancels, true prints on the printer as set up.
  std::function<bool(QPrinter&)> printDialog;

  // The settings file (the recent sessions).
  static QString SettingsFile();
  // The recent session files, most recent first, as the File menu lists them.
  QStringList RecentSessions() const;
  void AddRecentSession(const QString& path);
  // Curves made since the session was last saved or opened: closing asks.
  bool UnsavedWork() const { return unsavedWork_; }
  void WorkSaved() { unsavedWork_ = false; }
  // Help › Usage: the README's section on using the program.
  void ShowUsage();
  QWidget* UsageWindow() const { return usage_; }
  // The status bar's hint where to begin, shown from the start until the
  // first command (empty afterwards).
  QString StartHint() const { return startHint_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildExtraMenus();
  void RebuildRecentMenu();
  void PlaceFirstLayout();
  void SyncMenus();
  void BuildStatusBar();
  void ShowProgress();
  void CommandStarted();
  void CommandEnded();
  bool AllowedWhileRunning(const std::string& item) const;
  QMdiSubWindow* AddChild(QWidget* widget, const std::string& form, QSize size);
  QDialog* AddDialog(const std::string& form);
  void RedrawPlot();
  // Zooming with the mouse and the pointer's coordinates in the status bar.
  void ConnectPlotMouse();

  State& st_;
  QtPlatform& platform_;
  QMdiArea* area_ = nullptr;
  PlotWindow* plot_ = nullptr;
  QMdiSubWindow* plotChild_ = nullptr;
  ResultView* results_ = nullptr;
  QMdiSubWindow* resultChild_ = nullptr;
  std::vector<std::pair<std::string, QAction*>> menuActions_;
  std::map<std::string, QDialog*> dialogs_;
  std::vector<FormView*> views_;
  QMenu* recentMenu_ = nullptr;
  CommandRunner* runner_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  bool exitAfterRun_ = false;
  QWidget* usage_ = nullptr;
  QString startHint_;
  void ShowStartHint();
  void ClearStartHint();
  bool busy_ = false;          // a command or a redraw is running
  bool resizeRedraw_ = false;  // the plot is drawn anew at its window's new size
  bool placed_ = false;
  bool unsavedWork_ = false;
  bool quitConfirmed_ = false;  // the question before closing was answered
};

}  // namespace zorvan
