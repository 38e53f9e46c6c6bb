#include "qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/state.h"
#include "figures/image_canvas.h"
#include "qt/dialog_views.h"
#include "qt/form_view.h"
#include "qt/option_view.h"
#include "qt/plot_window.h"
#include "qt/qt_platform.h"
#include "qt/result_view.h"

namespace zorvan {

namespace {

constexpr const char* kMainForm = "MDIForm1";

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string FormCaption(State& st, const std::string& form) {
  const Form* f = st.forms.FindForm(form);
  return f ? f->caption : form;
}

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

  BuildMenus();
  SyncFromModel();
  resize(1180, 760);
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

QAction* MainWindow::MenuAction(const std::string& item) const {
  for (const auto& [name, action] : menuActions_)
    if (name == item) return action;
  return nullptr;
}

void MainWindow::SyncMenus() {
  for (const auto& [name, action] : menuActions_) {
    const Control* c = st_.forms.Find(kMainForm, name);
    if (!c) continue;
    action->setEnabled(c->enabled);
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
  for (FormView* view : views_) view->Refresh();
}

void MainWindow::RunMenu(const std::string& item) {
  // A command runs to completion before the next user action is taken.
  if (busy_) return;
  busy_ = true;
  bool exit = false;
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
  if (busy_) {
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

void MainWindow::ConnectPlotMouse() {
  plot_->zoomTo = [this](double x1, double y1, double x2, double y2) {
    RunEdit([&] { ZoomPlotTo(st_, x1, y1, x2, y2); });
  };
  plot_->zoomAbout = [this](double x, double y, double f) { RunEdit([&] { ZoomPlotAbout(st_, x, y, f); }); };
  plot_->zoomReset = [this] { RunEdit([&] { ResetPlotZoom(st_); }); };
  plot_->pointerMoved = [this](bool valid, double x, double y) {
    if (!valid) {
      statusBar()->clearMessage();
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
  try {
    DrawPlot(st_);
  } catch (const std::exception& e) {
    platform_.Message(std::string("Error: ") + e.what());
  }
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
    layout->addWidget(view);
    layout->setSizeConstraint(QLayout::SetFixedSize);
  } else if (form == "FormTech" || form == "FormMech") {
    view = form == "FormTech" ? BuildTechView(st_, sync, dialog) : BuildMechView(st_, sync, dialog);
    layout->addWidget(view);
    layout->setSizeConstraint(QLayout::SetFixedSize);
  } else if (form == "FormExpr") {
    view = BuildExprView(st_, sync, dialog);
    // Whole on a screen of 1280x800 or more; a smaller screen scrolls it.
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidget(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);
    const QMargins m = layout->contentsMargins();
    const QSize room = dialog->screen()->availableGeometry().size() - QSize(16, 48);
    dialog->resize((view->sizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom())).boundedTo(room));
  } else {
    view = new FormView(st_, form, sync);
    view->BuildGenericLayout(1);
    layout->addWidget(view);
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
    if (!placed_ && (child == plotChild_ || child == resultChild_)) {
      // The plot window at the top left, the results beside it where they fit.
      placed_ = true;
      plotChild_->move(0, 0);
      const int x = plotChild_->width() + 4;
      if (area_->width() >= x + 320) {
        resultChild_->move(x, 0);
        resultChild_->resize(std::min(resultChild_->width(), area_->width() - x), resultChild_->height());
      } else {
        resultChild_->move(30, 30);
      }
    }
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
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    platform_.Message("No printer is set up on this system, so the plot cannot be printed.");
    return;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("Zorvan plot"));
  const QImage& image = platform_.Image().Image();
  QPainter p;
  if (!p.begin(&printer)) {
    platform_.Message("The plot could not be sent to the printer " + info.printerName().toStdString() + ".");
    return;
  }
  DrawImageOnPage(p, image);
  p.end();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program ends at once: no question, nothing saved, every window closes.
  for (auto& [form, dialog] : dialogs_) dialog->hide();
  event->accept();
  QCoreApplication::quit();
}

}  // namespace zorvan
