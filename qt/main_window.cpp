#include "qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/fit_commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/state.h"
#include "figures/image_canvas.h"
#include "params/number_text.h"
#include "qt/command_runner.h"
#include "qt/curve_view.h"
#include "qt/dialog_views.h"
#include "qt/form_view.h"
#include "qt/option_view.h"
#include "qt/plot_window.h"
#include "qt/profiles_view.h"
#include "qt/qt_platform.h"
#include "qt/result_view.h"
#include "usage_text.h"

namespace zorvan {

namespace {

// The commands that make or change curves: work a session would keep.
bool MakesWork(const std::string& item) {
  static const char* const kItems[] = {
      "mnuSimulate", "mnuImport",   "mnuManualFit",  "mnuAutoFit",  "mnuManualSeparate", "mnuAutoSeparate",
      "mnuSemi",     "mnuSemiInte", "mnuDerivative", "mnuIntegral", "mnuResiduals",      "mnu1000X",
      "mnu10X",      "mnu01X",      "mnu0001X",      "mnuMinusX",   "mnu1000Y",          "mnu10Y",
      "mnu01Y",      "mnu0001Y",    "mnuMinusY"};
  for (const char* k : kItems)
    if (item == k) return true;
  return false;
}

}  // namespace

namespace {

constexpr const char* kMainForm = "MDIForm1";

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string FormCaption(State& st, const std::string& form) {
  const Form* f = st.forms.FindForm(form);
  return f ? f->caption : form;
}

// Room for a window on the screen, less its title bar and frame.
QSize ScreenRoom(const QWidget* w) {
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen->availableGeometry().size() - QSize(16, 48);
}

constexpr int kRecentSessions = 8;

// Help › Usage: the user's guide (docs/usage.md).
QString UsageSection() { return QString::fromUtf8(kUsageText); }

// What the status bar says on an empty frame, until the first command.
constexpr const char* kStartHint =
    "To begin: Run \xE2\x80\xBA Simulate (F5) simulates the experiment of the Input menu; "
    "File \xE2\x80\xBA Import Data... reads a measured curve. Help \xE2\x80\xBA Usage (F1) is a short tour.";

}  // namespace

MainWindow::MainWindow(State& st, QtPlatform& platform, QWidget* parent)
    : QMainWindow(parent), st_(st), platform_(platform) {
  setObjectName(QString::fromLatin1(kMainForm));
  setWindowTitle(Q(FormCaption(st_, kMainForm)));
  area_ = new QMdiArea(this);
  area_->setObjectName(QStringLiteral("MDIArea"));
  setCentralWidget(area_);
  platform_.Attach(this);

  plot_ = new PlotWindow(platform_.Image());
  plot_->redraw = [this] { RedrawPlot(); };
  ConnectPlotMouse();
  plotChild_ = AddChild(plot_, "FormPlot", QSize(660, 480));
  results_ = new ResultView;
  resultChild_ = AddChild(results_, "FormResult", results_->sizeHint());

  runner_ = new CommandRunner(st_, platform_, this);
  connect(runner_, &CommandRunner::started, this, &MainWindow::CommandStarted);
  connect(runner_, &CommandRunner::ended, this, &MainWindow::CommandEnded);

  BuildMenus();
  BuildExtraMenus();
  BuildStatusBar();
  ShowStartHint();
  SyncFromModel();
  resize(QSize(1180, 760).boundedTo(ScreenRoom(this)));
}

MainWindow::~MainWindow() {
  platform_.Attach(nullptr);
  platform_.Image().changed = nullptr;
}

QMdiSubWindow* MainWindow::AddChild(QWidget* widget, const std::string& form, QSize size) {
  auto* child = new QMdiSubWindow;
  child->setWidget(widget);
  child->setAttribute(Qt::WA_DeleteOnClose, false);
  child->setWindowTitle(Q(FormCaption(st_, form)));
  area_->addSubWindow(child);
  child->resize(size);
  child->hide();
  child->installEventFilter(this);
  return child;
}

void MainWindow::BuildMenus() {
  // Items whose name is another item's parent are submenus.
  std::set<std::string> submenus;
  for (const Control& c : st_.forms.controls)
    if (c.form == kMainForm && c.kind == ControlKind::MenuItem && !c.parent.empty())
      submenus.insert(c.parent);

  std::map<std::string, QMenu*> menus;
  for (const Control& c : st_.forms.controls) {
    if (c.form != kMainForm || c.kind != ControlKind::MenuItem) continue;
    const std::string name = c.name;
    QAction* action = nullptr;
    if (c.parent.empty()) {
      QMenu* menu = menuBar()->addMenu(Q(c.text));
      menus[name] = menu;
      action = menu->menuAction();
    } else {
      auto parent = menus.find(c.parent);
      if (parent == menus.end()) continue;  // an item whose submenu does not exist is not shown
      QMenu* into = parent->second;
      if (c.text == "-") {
        action = into->addSeparator();
      } else if (submenus.count(name)) {
        QMenu* menu = into->addMenu(Q(c.text));
        menus[name] = menu;
        action = menu->menuAction();
      } else {
        action = into->addAction(Q(c.text));
        connect(action, &QAction::triggered, this, [this, name] { RunMenu(name); });
      }
    }
    action->setObjectName(Q(name));
    menuActions_.emplace_back(name, action);
  }
}

void MainWindow::BuildExtraMenus() {
  // Shortcut keys; they work from the dialogs too.
  const std::pair<const char*, QKeySequence> kShortcuts[] = {
      {"mnuSimulate", QKeySequence(Qt::Key_F5)},
      {"mnuOpenSession", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"mnuSaveSession", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"mnuPrint", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"mnuExportPlot", QKeySequence(Qt::CTRL | Qt::Key_E)},
      {"mnuUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {"mnuRedo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
  };
  for (const auto& [item, keys] : kShortcuts) {
    if (QAction* a = MenuAction(item)) {
      a->setShortcut(keys);
      a->setShortcutContext(Qt::ApplicationShortcut);
    }
  }

  // File › Recent Sessions, after Save Session.
  if (QAction* file = MenuAction("mnuFile"); file && file->menu()) {
    recentMenu_ = new QMenu(QStringLiteral("Recent Sessio&ns"), this);
    recentMenu_->menuAction()->setObjectName(QStringLiteral("mnuRecentSessions"));
    file->menu()->insertMenu(MenuAction("mnuBar0"), recentMenu_);
    RebuildRecentMenu();
  }

  // Window › Tile and Cascade, before Help.
  auto* windows = new QMenu(QStringLiteral("&Window"), this);
  windows->menuAction()->setObjectName(QStringLiteral("mnuWindow"));
  QAction* tile = windows->addAction(QStringLiteral("&Tile"), area_, &QMdiArea::tileSubWindows);
  tile->setObjectName(QStringLiteral("mnuTile"));
  QAction* cascade = windows->addAction(QStringLiteral("&Cascade"), this, [this] {
    // The cascade keeps the active window where it was in the stack (the
    // plot in front at the first place would hide the results behind it):
    // stack the windows in the order of their places, the last in front.
    // After the menu has closed: closing it gives the focus back to the
    // window it came from, which would come to the front again.
    area_->cascadeSubWindows();
    QTimer::singleShot(0, this, [this] {
      QList<QMdiSubWindow*> shown;
      for (QMdiSubWindow* child : area_->subWindowList())
        if (child->isVisible()) shown << child;
      std::sort(shown.begin(), shown.end(),
                [](const QMdiSubWindow* a, const QMdiSubWindow* b) { return a->y() < b->y(); });
      for (QMdiSubWindow* child : shown) child->raise();
      if (!shown.isEmpty()) area_->setActiveSubWindow(shown.last());
    });
  });
  cascade->setObjectName(QStringLiteral("mnuCascade"));
  // The plot and results windows again after they were closed, as they were.
  windows->addSeparator();
  for (const auto& [form, caption] : {std::pair<const char*, const char*>{"FormPlot", "&Plot"},
                                      std::pair<const char*, const char*>{"FormResult", "&Result"}}) {
    QAction* show = windows->addAction(QString::fromLatin1(caption));
    show->setObjectName(QStringLiteral("mnuShow") + QString::fromLatin1(form));
    const std::string name = form;
    connect(show, &QAction::triggered, this, [this, name] {
      if (Form* f = st_.forms.FindForm(name)) f->visible = true;
      ShowFormWindow(name);
    });
  }
  QAction* help = MenuAction("mnuHelp");
  menuBar()->insertMenu(help, windows);

  // Help › Usage (F1), before About.
  if (help && help->menu()) {
    auto* usage = new QAction(QStringLiteral("&Usage"), this);
    usage->setObjectName(QStringLiteral("mnuUsage"));
    usage->setShortcut(QKeySequence(Qt::Key_F1));
    usage->setShortcutContext(Qt::ApplicationShortcut);
    connect(usage, &QAction::triggered, this, &MainWindow::ShowUsage);
    help->menu()->insertAction(MenuAction("mnuAbout"), usage);
  }
}

QString MainWindow::SettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/zorvan.ini");
}

QStringList MainWindow::RecentSessions() const {
  QSettings settings(SettingsFile(), QSettings::IniFormat);
  return settings.value(QStringLiteral("recentSessions")).toStringList();
}

void MainWindow::AddRecentSession(const QString& path) {
  const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
  QStringList list = RecentSessions();
  list.removeAll(absolute);
  list.prepend(absolute);
  while (list.size() > kRecentSessions) list.removeLast();
  QSettings settings(SettingsFile(), QSettings::IniFormat);
  settings.setValue(QStringLiteral("recentSessions"), list);
  settings.sync();
  RebuildRecentMenu();
}

void MainWindow::RebuildRecentMenu() {
  if (!recentMenu_) return;
  recentMenu_->clear();
  const QStringList list = RecentSessions();
  int n = 0;
  for (const QString& path : list) {
    ++n;
    QString label = path;
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(n).arg(label));
    connect(a, &QAction::triggered, this, [this, path] {
      platform_.presetFile = path.toStdString();
      RunMenu("mnuOpenSession");
      platform_.presetFile.reset();
    });
  }
  recentMenu_->setEnabled(!list.isEmpty());
}

void MainWindow::ShowUsage() {
  if (!usage_) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("Usage"));
    dialog->setWindowTitle(QStringLiteral("Zorvan: usage"));
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QTextBrowser(dialog);
    text->setObjectName(QStringLiteral("UsageText"));
    text->setOpenExternalLinks(true);
    text->setMarkdown(UsageSection());
    layout->addWidget(text);
    dialog->resize(QSize(760, 640).boundedTo(ScreenRoom(this)));
    usage_ = dialog;
  }
  usage_->show();
  usage_->raise();
  usage_->activateWindow();
}

QAction* MainWindow::MenuAction(const std::string& item) const {
  for (const auto& [name, action] : menuActions_)
    if (name == item) return action;
  return nullptr;
}

void MainWindow::BuildStatusBar() {
  progressLabel_ = new QLabel(this);
  progressLabel_->setObjectName(QStringLiteral("CommandProgressLabel"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("CommandProgress"));
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->setMaximumWidth(260);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("CommandCancel"));
  cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
  cancelButton_->setToolTip(QStringLiteral("Stops the command; everything stays as it was before it (Esc)"));
  connect(cancelButton_, &QPushButton::clicked, this, [this] {
    runner_->Cancel();
    cancelButton_->setEnabled(false);
    progressLabel_->setText(progressLabel_->text() + QStringLiteral(" (cancelling)"));
  });
  statusBar()->addPermanentWidget(progressLabel_);
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(cancelButton_);
  for (QWidget* w : {static_cast<QWidget*>(progressLabel_), static_cast<QWidget*>(progress_),
                     static_cast<QWidget*>(cancelButton_)})
    w->hide();
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(100);
  connect(progressTimer_, &QTimer::timeout, this, &MainWindow::ShowProgress);
}

void MainWindow::ShowProgress() {
  if (!runner_->Running()) return;
  const CommandStatus s = runner_->Status();
  const Control* c = st_.forms.Find(kMainForm, runner_->Item());
  const QString caption = Q(c ? c->text : runner_->Item()).remove(QLatin1Char('&'));
  const bool fit = runner_->Item() == "mnuAutoFit" || runner_->Item() == "mnuAutoSeparate";
  // A fit, which mostly ends long before its iteration limit, shows a busy
  // bar; the label tells the iteration against the limit, the last least
  // square and how far its current simulation has come.
  const QString simulation = QStringLiteral(" (simulation %1 %)").arg(static_cast<int>(s.fraction * 100.0));
  if (fit) progress_->setRange(0, 0);
  if (fit && s.iteration > 0) {
    progressLabel_->setText(QStringLiteral("%1: iteration %2 of at most %3, least square %4")
                                .arg(caption)
                                .arg(s.iteration)
                                .arg(kMaxFitIterations + 1)
                                .arg(Q(PlainNumber(s.leastSquare))) +
                            simulation);
  } else if (fit) {
    progressLabel_->setText(caption + QStringLiteral(": first iteration") + simulation);
  } else {
    progress_->setRange(0, 1000);
    progress_->setValue(static_cast<int>(s.fraction * 1000.0));
    progressLabel_->setText(
        QStringLiteral("%1: %2 % of the points").arg(caption).arg(static_cast<int>(s.fraction * 100.0)));
  }
}

void MainWindow::CommandStarted() {
  cancelButton_->setEnabled(true);
  progress_->setValue(0);
  ShowProgress();
  for (QWidget* w : {static_cast<QWidget*>(progressLabel_), static_cast<QWidget*>(progress_),
                     static_cast<QWidget*>(cancelButton_)})
    w->show();
  progressTimer_->start();
  SyncFromModel();
}

void MainWindow::CommandEnded() {
  progressTimer_->stop();
  for (QWidget* w : {static_cast<QWidget*>(progressLabel_), static_cast<QWidget*>(progress_),
                     static_cast<QWidget*>(cancelButton_)})
    w->hide();
}

bool MainWindow::AllowedWhileRunning(const std::string& item) const {
  // What reads the state without changing it; the submenus stay open so that
  // these can be reached.
  static const char* const kAllowed[] = {"mnuSave",   "mnuSaveSession", "mnuExport", "mnuExportPlot",
                                         "mnuCopyto", "mnuPrint",       "mnuExit"};
  for (const char* allowed : kAllowed)
    if (item == allowed) return true;
  for (const Control& c : st_.forms.controls)
    if (c.form == kMainForm && c.kind == ControlKind::MenuItem && c.parent == item) return true;
  return false;
}

void MainWindow::SyncMenus() {
  const bool running = runner_ && runner_->Running();
  for (const auto& [name, action] : menuActions_) {
    const Control* c = st_.forms.Find(kMainForm, name);
    if (!c) continue;
    action->setEnabled(c->enabled && (!running || AllowedWhileRunning(name)));
    action->setVisible(c->visible);
    if (!action->isSeparator() && action->text() != Q(c->text)) action->setText(Q(c->text));
  }
  // Overlap New Curves shows the options dialog's Overlap box.
  if (QAction* overlap = MenuAction("mnuOverlap")) {
    overlap->setCheckable(true);
    overlap->setChecked(st_.forms.At("formOption", "overlap").value != 0);
  }
}

void MainWindow::SyncFromModel() {
  SyncMenus();
  const bool running = runner_ && runner_->Running();
  if (recentMenu_) recentMenu_->setEnabled(!running && !recentMenu_->actions().isEmpty());
  for (FormView* view : views_) {
    // The dialogs cannot be edited while a command works on a copy of them.
    view->setEnabled(!running);
    view->Refresh();
  }
}

void MainWindow::RunMenu(const std::string& item) {
  // A command runs to completion before the next user action is taken; while
  // a long one runs on the worker thread, only those that leave the state as
  // it is.
  if (busy_) return;
  if (runner_->Running() && !AllowedWhileRunning(item)) return;
  if (MakesWork(item)) unsavedWork_ = true;
  if (CommandRunner::IsLong(item) && !runner_->Running()) {
    ClearStartHint();
    runner_->Run(item);
    SyncFromModel();
    if (exitAfterRun_) close();
    return;
  }
  busy_ = true;
  bool exit = false;
  ClearStartHint();
  try {
    {
      const CommandResult r = RunMenuCommand(st_, item);
      exit = item == "mnuExit" && r == CommandResult::Done;
    }
  } catch (const std::exception& e) {
    // Operations report their own failures; anything else must not end the program.
    platform_.Message(std::string("Error: ") + e.what());
  }
  busy_ = false;
  SyncFromModel();
  if (exit) close();
}

void MainWindow::RunEdit(const std::function<void()>& write) {
  if (busy_ || runner_->Running()) {
    // Not while a command runs: the widget goes back to what the model holds.
    SyncFromModel();
    return;
  }
  busy_ = true;
  try {
    write();
  } catch (const std::exception& e) {
    // The handlers report their own failures; anything else must not end the program.
    platform_.Message(std::string("Error: ") + e.what());
  }
  busy_ = false;
  SyncFromModel();
}

void MainWindow::ShowStartHint() {
  startHint_ = QString::fromUtf8(kStartHint);
  statusBar()->showMessage(startHint_);
}

void MainWindow::ClearStartHint() {
  if (startHint_.isEmpty()) return;
  if (statusBar()->currentMessage() == startHint_) statusBar()->clearMessage();
  startHint_.clear();
}

void MainWindow::ConnectPlotMouse() {
  plot_->zoomTo = [this](double x1, double y1, double x2, double y2) {
    RunEdit([&] { ZoomPlotTo(st_, x1, y1, x2, y2); });
  };
  plot_->zoomAbout = [this](double x, double y, double f) { RunEdit([&] { ZoomPlotAbout(st_, x, y, f); }); };
  plot_->zoomReset = [this] { RunEdit([&] { ResetPlotZoom(st_); }); };
  plot_->pointerMoved = [this](bool valid, double x, double y) {
    if (!valid) {
      // Off the plot, the start page's hint comes back until the first command.
      if (startHint_.isEmpty())
        statusBar()->clearMessage();
      else
        statusBar()->showMessage(startHint_);
      return;
    }
    const std::string quantity = st_.forms.At("formOption", "ComboY").SelectedItem();
    QString name = QStringLiteral("I"), unit = QStringLiteral(" A");
    if (quantity == "resistance R") name = QStringLiteral("R"), unit = QStringLiteral(" Ohm");
    if (quantity == "conductance Cond") name = QStringLiteral("Cond"), unit = QStringLiteral(" 1/Ohm");
    if (quantity == "surface concentration C") name = QStringLiteral("C"), unit = QStringLiteral(" M");
    statusBar()->showMessage(QStringLiteral("E = %1 V    %2 = %3%4")
                                 .arg(QString::number(x, 'g', 5), name, QString::number(y, 'g', 4), unit));
  };
}

void MainWindow::RedrawPlot() {
  if (busy_) {
    // A command is drawing (or showing a message); redraw once it is done.
    QTimer::singleShot(60, plot_, [this] { plot_->RedrawNowIfResized(); });
    return;
  }
  busy_ = true;
  resizeRedraw_ = true;
  try {
    DrawPlot(st_);
  } catch (const std::exception& e) {
    platform_.Message(std::string("Error: ") + e.what());
  }
  resizeRedraw_ = false;
  busy_ = false;
  SyncFromModel();
}

QDialog* MainWindow::AddDialog(const std::string& form) {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(Q(form));
  dialog->setWindowTitle(Q(FormCaption(st_, form)));
  dialog->setModal(false);
  auto* layout = new QVBoxLayout(dialog);
  auto sync = [this](const std::function<void()>& write) { RunEdit(write); };
  FormView* view = nullptr;
  if (form == "formOption") {
    view = BuildOptionView(st_, sync, dialog);
  } else if (form == "FormTech") {
    view = BuildTechView(st_, sync, dialog);
  } else if (form == "FormMech") {
    view = BuildMechView(st_, sync, dialog);
  } else if (form == "FormExpr") {
    view = BuildExprView(st_, sync, dialog);
  } else if (form == "FormCurves") {
    view = BuildCurveView(st_, sync, dialog);
  } else if (form == "FormProfiles") {
    view = BuildProfilesView(st_, sync, dialog);
  } else {
    view = new FormView(st_, form, sync);
    // Fit Series' rows are three wide: a curve, "V/s" and its rate; a term
    // and its two bounds.
    view->BuildGenericLayout(form == "FormFitSet" ? 3 : 1);
  }
  // Whole where the screen has room (the experimental dialog on 1280x800 or
  // more); a smaller screen, or a larger text scale, scrolls it. The small
  // dialogs keep the size of their content while it fits.
  const QMargins m = layout->contentsMargins();
  const QSize whole = view->sizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom());
  const QSize room = ScreenRoom(dialog);
  if (form != "FormExpr" && whole.width() <= room.width() && whole.height() <= room.height()) {
    layout->addWidget(view);
    layout->setSizeConstraint(QLayout::SetFixedSize);
  } else {
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidget(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);
    dialog->setMaximumSize(whole);
    dialog->resize(whole.boundedTo(room));
  }
  view->setObjectName(Q(form + ".view"));
  views_.push_back(view);
  // The window's close button (or Escape) hides the dialog; its controls keep
  // their state.
  connect(dialog, &QDialog::finished, this, [this, form] {
    if (Form* f = st_.forms.FindForm(form)) f->visible = false;
  });
  dialogs_[form] = dialog;
  return dialog;
}

QWidget* MainWindow::FormWindow(const std::string& form) {
  if (form == "FormPlot") return plotChild_;
  if (form == "FormResult") return resultChild_;
  if (form == kMainForm) return this;
  auto it = dialogs_.find(form);
  if (it != dialogs_.end()) return it->second;
  if (!st_.forms.FindForm(form)) return nullptr;
  return AddDialog(form);
}

void MainWindow::ShowFormWindow(const std::string& form) {
  if (form == kMainForm) {
    show();
    return;
  }
  QWidget* w = FormWindow(form);
  if (!w) return;
  if (auto* child = qobject_cast<QMdiSubWindow*>(w)) {
    // Drawing the plot anew at its new size leaves the windows' stacking
    // alone (a cascade or tile resizes it).
    if (resizeRedraw_ && child->isVisible() && child->widget()->isVisible()) return;
    if (!placed_ && (child == plotChild_ || child == resultChild_)) PlaceFirstLayout();
    // Closing the child with its title-bar button closed (hid) its widget
    // too: show both.
    child->widget()->show();
    child->show();
    child->raise();
    area_->setActiveSubWindow(child);
    return;
  }
  for (FormView* view : views_) view->Refresh();
  w->show();
  w->raise();
  w->activateWindow();
}

void MainWindow::PlaceFirstLayout() {
  // The first layout fills the frame: the plot large, the results beside it,
  // or below it in a narrow frame.
  placed_ = true;
  const QSize room = area_->viewport()->size();
  if (room.width() >= 900) {
    const int plotWidth = room.width() * 64 / 100;
    plotChild_->setGeometry(0, 0, plotWidth, room.height());
    resultChild_->setGeometry(plotWidth, 0, room.width() - plotWidth, room.height());
  } else {
    const int plotHeight = room.height() * 62 / 100;
    plotChild_->setGeometry(0, 0, room.width(), plotHeight);
    resultChild_->setGeometry(0, plotHeight, room.width(), room.height() - plotHeight);
  }
}

void MainWindow::HideFormWindow(const std::string& form) {
  if (form == kMainForm) return;
  if (QWidget* w = FormWindow(form)) w->hide();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) {
    const char* form = watched == plotChild_ ? "FormPlot" : watched == resultChild_ ? "FormResult" : nullptr;
    if (form)
      if (Form* f = st_.forms.FindForm(form)) f->visible = false;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::CopyPlotToClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // The whole plot: texts that reach beyond the window's edges are kept.
  clipboard->setImage(platform_.Image().WholeImage(plot_->devicePixelRatioF()));
}

void MainWindow::PrintPlot() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Zorvan plot"));
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    // Without a printer the dialog offers printing into a PDF file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::home().filePath(QStringLiteral("plot.pdf")));
  }
  bool accepted = false;
  if (printDialog) {
    accepted = printDialog(printer);
  } else {
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    accepted = dialog.exec() == QDialog::Accepted;
  }
  if (!accepted) return;
  QPainter p;
  if (!p.begin(&printer)) {
    const QString where = printer.outputFileName().isEmpty()
                              ? QStringLiteral("to the printer ") + printer.printerName()
                              : QStringLiteral("into the file ") + printer.outputFileName();
    platform_.Message("The plot could not be printed " + where.toStdString() + ".");
    return;
  }
  // The window's picture drawn again as lines and text: sharp at the
  // printer's resolution.
  DrawPictureOnPage(p, platform_.Image());
  p.end();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A running command or curves not saved in a session: the user decides.
  if (!quitConfirmed_ && (runner_->Running() || unsavedWork_)) {
    const char* question = runner_->Running()
                               ? "A command is running. Stop it and quit?"
                               : "The curves made since the session was last saved will be lost. Quit?";
    if (!platform_.Ask(question)) {
      event->ignore();
      return;
    }
    quitConfirmed_ = true;
  }
  if (runner_->Running()) {
    // The long command stops first; the window closes when it has.
    exitAfterRun_ = true;
    runner_->Cancel();
    event->ignore();
    return;
  }
  // The program ends at once: no question, nothing saved, every window closes.
  for (auto& [form, dialog] : dialogs_) dialog->hide();
  event->accept();
  QCoreApplication::quit();
}

}  // namespace zorvan
