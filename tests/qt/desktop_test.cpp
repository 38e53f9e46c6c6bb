// The desktop as a user works it: windows that come back with their content,
// long commands on the worker thread with their progress bar and Cancel,
// sessions, shortcuts and menus, option groups under the arrow keys, fields
// that read as another number, dialogs that fit the screen.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "app/commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/session.h"
#include "qt/command_runner.h"
#include "qt/form_view.h"
#include "qt/plot_window.h"
#include "qt/result_view.h"
#include "qt_fixture.h"

namespace zorvan::testing {
namespace {

// Every property of every control, for comparing whole states.
using ControlState = std::tuple<std::string, std::string, int, int, bool, bool, bool>;
// Keyed by form and control name, so two states compare equal whatever order their controls are
// stored in. For a combo box the selected item's text goes in beside its index, so the same index
// over a different list still counts as a difference.
std::map<std::string, ControlState> Controls(const State& st) {
  std::map<std::string, ControlState> out;
  for (const Control& c : st.forms.controls)
    out[c.form + "." + c.name] = {c.text,    c.kind == ControlKind::ComboBox ? c.SelectedItem() : "",
                                  c.value,   c.listIndex,
                                  c.visible, c.enabled,
                                  c.locked};
  return out;
}

// Where two long texts first differ, with some context ("" when equal).
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // Equal only if both texts ended together. If one is a prefix of the other, the difference is
  // reported at the shorter one's end.
  if (i == a.size() && i == b.size()) return "";
  // Clamped so that the unsigned subtraction cannot wrap: a difference at 250 shows characters 50
  // to 349, one at 120 starts from 0. As from never exceeds i, it lies within both texts and
  // substr cannot throw.
  const size_t from = i > 200 ? i - 200 : 0;
  return "at " + std::to_string(i) + ":\n" + a.substr(from, 300) + "\n---- versus ----\n" +
         b.substr(from, 300);
}

// Helpers for tests that act through the window: edits run inside RunEdit and commands through
// RunMenu or the menu action, while the checks read the shared state st, the platform's image and
// the messages collected on the way.
class DesktopTest : public QtFixture {
 protected:
  // Changes the model's control inside RunEdit instead of typing into the widget, so a dialog need
  // not be open for it.
  void Set(const char* form, const char* name, const std::string& text) {
    window->RunEdit([&] { SetText(st.forms, st.forms.At(form, name), text); });
  }
  void Click(const char* form, const std::string& name) {
    window->RunEdit([&] { UserClick(st.forms, st.forms.At(form, name)); });
  }
  // A differential-pulse run with a fast follow-up reaction and an ohmic drop:
  // about half a second of digital simulation.
  void SlowSimulation() {
    Click("FormTech", "optTech(4)");
    // Choosing the option alone leaves the parameter set's technique as it was; the OK click is
    // what copies it, so it has to come before the run.
    Click("FormTech", "CmdOK");
    Click("FormMech", "mech(13)");
    Click("FormMech", "Command1");
    Set("FormExpr", "Estep", "0.0005");
    Set("FormExpr", "tp", "0.0002");
    Set("FormExpr", "kf(1)", "1e9");
    Set("FormExpr", "Ru", "50");
  }
  // The cast is unchecked, so this is only for forms shown as sub windows of the MDI area; the
  // tests pass FormPlot and FormResult. Dialogs are reached through FormWindow directly.
  QMdiSubWindow* Child(const char* form) { return static_cast<QMdiSubWindow*>(window->FormWindow(form)); }
  QString Results() const { return window->Results()->toPlainText(); }
};

TEST_F(DesktopTest, ClosedPlotAndResultWindowsComeBackWithTheirContent) {
  window->RunMenu("mnuSimulate");
  Process(100);
  ASSERT_TRUE(messages.empty()) << messages.front();
  Child("FormPlot")->close();
  Process(50);
  EXPECT_FALSE(Child("FormPlot")->isVisible());
  // Closing through the window's own frame has to reach the model as well, or the next command
  // would take the plot for still shown.
  EXPECT_FALSE(st.forms.FindForm("FormPlot")->visible);

  window->RunMenu("mnuSimulate");
  Process(100);
  EXPECT_TRUE(Child("FormPlot")->isVisible());
  EXPECT_TRUE(window->Plot()->isVisible());
  // Grabs the widget itself, not the platform's image: a window that came back empty would pass
  // the visibility checks but have no ink.
  const QImage shown = window->Plot()->grab().toImage();
  EXPECT_GT(InkShare(shown), 0.005);

  window->RunMenu("mnuFindPeak");
  Process(50);
  ASSERT_TRUE(Results().contains(QStringLiteral("Peak")));
  Child("FormResult")->close();
  Process(50);
  EXPECT_FALSE(Child("FormResult")->isVisible());
  window->RunMenu("mnuFindPeak");
  Process(50);
  EXPECT_TRUE(Child("FormResult")->isVisible());
  EXPECT_TRUE(window->Results()->isVisible());
  EXPECT_TRUE(Results().contains(QStringLiteral("Peak")));

  // Window › Plot brings a closed plot back as it was, without a command.
  const QImage before = platform.Image().Image().copy();
  // The reference picture is taken before this close, and no command runs between it and the
  // comparison, so the reopened plot must match it pixel for pixel.
  Child("FormPlot")->close();
  Process(50);
  window->findChild<QAction*>(QStringLiteral("mnuShowFormPlot"))->trigger();
  Process(50);
  EXPECT_TRUE(window->Plot()->isVisible());
  EXPECT_TRUE(st.forms.FindForm("FormPlot")->visible);
  EXPECT_EQ(platform.Image().Image(), before);
}

// What the worker thread draws is replayed on the real canvas: the same
// picture as drawing the same state directly (grid, dashed zero line, text,
// points and lines of two overlaid curves).
TEST_F(DesktopTest, ThePlotDrawnByTheWorkerIsThePlotDrawnDirectly) {
  Click("formOption", "CheckGrid");
  Click("formOption", "overlap");
  window->RunEdit([&] { SetListIndex(st.forms, st.forms.At("FormExpr", "ComboScan"), 1); });
  window->RunMenu("mnuSimulate");
  Set("FormExpr", "V", "0.1");
  window->RunMenu("mnuSimulate");
  ASSERT_TRUE(messages.empty()) << messages.front();
  ASSERT_EQ(st.cs.CurveCount, 2.0);
  Process(50);
  const QImage fromWorker = platform.Image().Image().copy();
  platform.Image().Erase();
  DrawPlot(st);
  EXPECT_EQ(platform.Image().Image(), fromWorker);
  EXPECT_GT(InkShare(fromWorker), 0.01);

  // The colour style too (its layout measures the canvas and its texts),
  // zoomed: the worker draws the zoomed range and leaves the zoom as it was.
  window->RunEdit([&] { SetListIndex(st.forms, st.forms.At("formOption", "ComboPlotStyle"), 1); });
  window->RunEdit([&] { ZoomPlotTo(st, 0.2, -1e-5, 0.0, 3e-5); });
  Set("FormExpr", "V", "0.05");
  window->RunMenu("mnuSimulate");
  ASSERT_TRUE(messages.empty()) << messages.front();
  Process(50);
  EXPECT_TRUE(st.zoom.on);
  EXPECT_EQ(st.zoom.shownXMin, 0.0);
  const QImage colourFromWorker = platform.Image().Image().copy();
  platform.Image().Erase();
  DrawPlot(st);
  EXPECT_EQ(platform.Image().Image(), colourFromWorker);
}

TEST_F(DesktopTest, FirstLayoutFillsTheFrameAndWindowMenuTilesAndCascades) {
  window->RunMenu("mnuSimulate");
  window->RunMenu("mnuFindPeak");
  Process(50);
  // The viewport's size placed at the origin, since the geometry of sub windows is relative to the
  // viewport.
  const QRect room(QPoint(0, 0), window->Area()->viewport()->size());
  const QRect plot = Child("FormPlot")->geometry();
  const QRect result = Child("FormResult")->geometry();
  // The bounding rectangle of both windows must reach all four edges of the viewport; the next
  // check adds that they do not overlap.
  EXPECT_EQ(plot.united(result), room);
  EXPECT_FALSE(plot.intersects(result));
  EXPECT_GT(plot.width() * plot.height(), result.width() * result.height());  // the plot large

  // Gives null for an unknown name, so both actions are asserted before any is triggered.
  auto action = [this](const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); };
  ASSERT_TRUE(action("mnuCascade") && action("mnuTile"));
  // Activating the plot raises it, which settles the stacking order that the cascade is checked
  // against.
  window->Area()->setActiveSubWindow(Child("FormPlot"));  // the user clicked into the plot
  action("mnuCascade")->trigger();
  Process(300);  // the plot drawn anew at its cascaded size
  EXPECT_NE(Child("FormPlot")->pos(), Child("FormResult")->pos());
  // Each window in front lies further down the cascade, so that the title bar
  // of every window behind it shows.
  const QList<QMdiSubWindow*> stack = window->Area()->subWindowList(QMdiArea::StackingOrder);
  // StackingOrder lists the topmost window last, so stack[0] is the one behind and stack[1] the
  // one in front.
  ASSERT_EQ(stack.size(), 2);
  EXPECT_LT(stack[0]->pos().y(), stack[1]->pos().y());
  EXPECT_LT(stack[0]->pos().x(), stack[1]->pos().x());
  action("mnuTile")->trigger();
  EXPECT_FALSE(Child("FormPlot")->geometry().intersects(Child("FormResult")->geometry()));
}

// The trigger returns only once the simulation has ended, so everything about the running state is
// observed from a timer firing inside that call. Each flag keeps its first true value, since one
// sighting during the run is enough.
TEST_F(DesktopTest, LongSimulateKeepsTheEventLoopTurningWithItsProgressBar) {
  SlowSimulation();
  int ticks = 0;
  bool barShown = false, cancelShown = false, simulateOff = false, dialogsOff = false, copyOn = false;
  int barValue = 0;
  QTimer timer;
  // The tick check below follows from this interval: a run of 600 ms has room for about 30 ticks,
  // and 600 / 20 / 3 = 10 of them are required, which leaves slack for a busy machine.
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    // Ticks count in any case, but the window's state is sampled only while the command runs;
    // before and after it the controls are meant to be in their ordinary state.
    if (!window->Runner()->Running()) return;
    barShown = barShown || window->ProgressBar()->isVisible();
    cancelShown = cancelShown || window->CancelButton()->isVisible();
    // Keeps the highest value seen, as the bar may be back at its start by the time the run is
    // over.
    barValue = std::max(barValue, window->ProgressBar()->value());
    simulateOff = simulateOff || !window->MenuAction("mnuSimulate")->isEnabled();
    copyOn = copyOn || window->MenuAction("mnuCopyto")->isEnabled();
    // If the view is not found, dialogsOff stays false and the test fails instead of skipping the
    // check.
    if (auto* expr = window->FormWindow("FormExpr")->findChild<QWidget*>(QStringLiteral("FormExpr.view")))
      dialogsOff = dialogsOff || !expr->isEnabled();
  });
  window->RunMenu("mnuExperimental");
  timer.start();
  QElapsedTimer clock;
  clock.start();
  window->MenuAction("mnuSimulate")->trigger();
  const qint64 elapsed = clock.elapsed();
  timer.stop();
  ASSERT_TRUE(messages.empty()) << messages.front();
  // A faster machine could finish before the timer has seen anything; this tells such a run apart
  // from a blocked event loop.
  EXPECT_GT(elapsed, 150) << "the run is too short to show anything";
  // The timer fired all through the run, not once at its end.
  EXPECT_GE(ticks, elapsed / 20 / 3) << elapsed << " ms";
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(cancelShown);
  EXPECT_GT(barValue, 0);
  EXPECT_TRUE(simulateOff);
  EXPECT_TRUE(copyOn);
  EXPECT_TRUE(dialogsOff);
  // Afterwards as a plain run leaves it: plotted, the bar gone, everything enabled.
  EXPECT_FALSE(window->ProgressBar()->isVisible());
  EXPECT_TRUE(window->MenuAction("mnuSimulate")->isEnabled());
  EXPECT_TRUE(window->MenuAction("mnuDisplay")->isEnabled());
  EXPECT_GT(st.ps.NData, 1000.0);
  Process(50);
  EXPECT_GT(InkShare(platform.Image().Image()), 0.005);
}

TEST_F(DesktopTest, CancelledAutoFitLeavesEverythingAsItWas) {
  SlowSimulation();
  window->RunMenu("mnuSimulate");
  window->RunMenu("mnuFindPeak");
  ASSERT_TRUE(messages.empty()) << messages.front();
  // Start the fit away from the simulated curve, fitting kf(1).
  Set("FormExpr", "kf(1)", "3e8");
  Click("FormExpr", "CheckFitted(14)");
  Set("FormExpr", "TextCmin(14)", "1e7");
  Set("FormExpr", "TextCmax(14)", "1e10");
  Process(100);
  const std::string before = SessionText(st);
  const QImage plotBefore = platform.Image().Image().copy();
  const QString resultsBefore = Results();

  // While it runs the bar is busy (a fit mostly ends long before its limit).
  QTimer::singleShot(150, window->CancelButton(), [this] {
    EXPECT_TRUE(window->Runner()->Running());
    EXPECT_EQ(window->ProgressBar()->maximum(), 0);
    EXPECT_TRUE(window->ProgressLabel()->text().startsWith(QStringLiteral("Auto Fit: ")))
        << window->ProgressLabel()->text().toStdString();
    window->CancelButton()->click();
  });
  window->MenuAction("mnuAutoFit")->trigger();
  Process(50);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(FirstDifference(SessionText(st), before), "");  // controls, parameters, curves, work tables
  EXPECT_EQ(platform.Image().Image(), plotBefore);
  EXPECT_EQ(Results(), resultsBefore);
  EXPECT_FALSE(window->ProgressBar()->isVisible());
  EXPECT_TRUE(window->MenuAction("mnuAutoFit")->isEnabled());

  // Not vacuous: a fit that ends clears the results first (the peak lines
  // above), and a fit command that is not cancelled changes the store.
  window->MenuAction("mnuManualFit")->trigger();
  EXPECT_NE(FirstDifference(SessionText(st), before), "");
  EXPECT_FALSE(Results().contains(QStringLiteral("Peak")));
}

// Closing the window while a long command runs stops the command first; the
// window closes once it has, and the state is as before it.
TEST_F(DesktopTest, ClosingDuringALongCommandCancelsItThenCloses) {
  SlowSimulation();
  const std::string before = SessionText(st);
  bool closedWhileRunning = true;
  QTimer::singleShot(100, window.get(), [&] {
    window->close();
    closedWhileRunning = !window->isVisible();
  });
  window->MenuAction("mnuSimulate")->trigger();
  EXPECT_FALSE(closedWhileRunning);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->Runner()->Running());
  EXPECT_EQ(FirstDifference(SessionText(st), before), "");
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(questions, std::vector<std::string>{"A command is running. Stop it and quit?"});
}

// Saves a much altered state, spoils the live one, opens the file and expects the saved state
// back. The controls and curves are compared on their own besides the session text, because a
// property missing from that text would be lost without the text showing it.
TEST_F(DesktopTest, SessionRoundTripRestoresEveryControlAndTheCurves) {
  // Change a good part of everything, through the dialogs' handlers.
  Click("FormTech", "optTech(2)");
  Click("FormTech", "CmdOK");
  Click("FormMech", "mech(4)");
  Click("FormMech", "Command1");
  window->RunMenu("mnuExperimental");
  Set("FormExpr", "txttemp", "37.5");
  Set("FormExpr", "Ru", "12");
  Set("FormExpr", "Cdl", "2e-6");
  Set("FormExpr", "ks(2)", "0.03");
  Click("FormExpr", "CheckFitted(6)");
  Set("FormExpr", "TextCmin(6)", "1e-3");
  Click("FormExpr", "optElectrode(2)");
  window->RunEdit([&] { SetListIndex(st.forms, st.forms.At("FormExpr", "ComboScan"), 1); });
  window->RunEdit([&] { SetListIndex(st.forms, st.forms.At("FormExpr", "NEL(2)"), 2); });
  Click("formOption", "CheckGrid");
  Click("formOption", "Xauto");
  Set("formOption", "XminText", "-0.25");
  window->RunMenu("mnuSimulate");
  window->RunMenu("mnuNextCurve");
  ASSERT_TRUE(messages.empty()) << messages.front();
  const auto controls = Controls(st);
  const std::string text = SessionText(st);
  const CurveStore curves = st.cs;

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("run"));
  // Queued before the command, as the answer its file dialog will receive; each command that asks
  // for a file needs its own entry.
  fileAnswers.push_back(file.toStdString() + ".json");
  window->RunMenu("mnuSaveSession");
  ASSERT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(fileFilters.back(), QStringLiteral("session (*.json);;all (*)"));
  ASSERT_TRUE(QFile::exists(file + QStringLiteral(".json")));

  // Change everything: every text box, every box and option group, every list.
  std::set<std::string> groups;
  for (const Control& c : st.forms.controls) {
    // The main window's own controls are left alone; only those of the other forms are spoiled.
    if (c.form == "MDIForm1") continue;
    // Looks the control up again for a writable reference, as c is const. Writing the fields
    // directly runs no click or change handler, so none can adjust other controls in response.
    Control& m = st.forms.At(c.form, c.name);
    switch (m.kind) {
      case ControlKind::TextBox:
      case ControlKind::Label:
        m.text += "7";
        break;
      case ControlKind::CheckBox:
        // Flips between 0 and 1, the two values a check box is expected to hold here.
        m.value = 1 - m.value;
        break;
      case ControlKind::Option:
        // Moves the selection within each group: the selected option is cleared, and the first
        // unselected one met is set, because insert reports true only once per form and group.
        // With the second of three selected, the values 0, 1, 0 become 1, 0, 0; with the first
        // selected, 1, 0, 0 become 0, 1, 0.
        m.value = m.value ? 0 : groups.insert(c.form + c.group).second;
        break;
      case ControlKind::ComboBox:
        // Steps to the next item and wraps at the end; no selection (-1) becomes item 0. The list
        // must have an item, as its size is the divisor, and a list with a single item stays at 0.
        m.listIndex = (m.listIndex + 1) % static_cast<int>(m.items.size());
        break;
      default:
        break;
    }
    m.visible = !m.visible;
  }
  // Parameters and curves go back to their defaults, so whatever matches after opening must have
  // come from the file.
  st.ps = ParameterSet{};
  st.cs = CurveStore{};
  // The loop wrote to the model behind the window's back; this brings the widgets in line with it
  // before the next command.
  window->SyncFromModel();
  // Makes sure the state really was spoiled; otherwise the equalities after opening would prove
  // nothing.
  ASSERT_NE(Controls(st), controls);

  fileAnswers.push_back(file.toStdString() + ".json");
  window->RunMenu("mnuOpenSession");
  ASSERT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(fileFilters.back(), QStringLiteral("session (*.json);;parameter (*.par);;all (*)"));
  EXPECT_EQ(Controls(st), controls);
  EXPECT_EQ(FirstDifference(SessionText(st), text), "");
  EXPECT_TRUE(SameCurves(st.cs, curves));
  EXPECT_FALSE(st.cs.Tag[1].name.empty());  // the legend's names come back too
  // The dialogs show it, and the plot is drawn again.
  auto* temp = window->FormWindow("FormExpr")->findChild<QLineEdit*>(QStringLiteral("txttemp"));
  // The model is compared above; this looks at the text in the widget itself, which has to be
  // refreshed on its own.
  ASSERT_TRUE(temp);
  EXPECT_EQ(temp->text(), QStringLiteral("37.5"));
  EXPECT_TRUE(window->MenuAction("mnuDisplay")->isEnabled());
  EXPECT_TRUE(Child("FormPlot")->isVisible());

  // The recent list has the file; choosing it opens it again.
  ASSERT_EQ(window->RecentSessions().size(), 1);
  EXPECT_TRUE(window->RecentSessions()[0].endsWith(QStringLiteral("run.json")));
  QMenu* recent = window->findChild<QAction*>(QStringLiteral("mnuRecentSessions"))->menu();
  ASSERT_EQ(recent->actions().size(), 1);
  // Moves the field away from the saved 37.5, so that finding 37.5 again shows the recent entry
  // really loaded the file.
  Set("FormExpr", "txttemp", "20");
  recent->actions()[0]->trigger();
  EXPECT_EQ(st.forms.At("FormExpr", "txttemp").text, "37.5");
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(DesktopTest, SessionFilesThatCannotBeReadChangeNothing) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const std::string good = SessionText(st);
  auto edited = [&good](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  const Case kCases[] = {
      {"empty", "", "not a readable session file"},
      {"other json", "{\"a\": 1}", "not a session file"},
      {"newer", edited("\"version\": 2", "\"version\": 3"), "version 3"},
      {"list index", edited("\"listIndex\": 0", "\"listIndex\": 9"), "listIndex"},
      {"huge number", edited("\"EStart\": null", "\"EStart\": 1e999"), "number overflow"},
      {"short table", edited("\"StdRate\": [", "\"StdRate\": [1, "), "StdRate"},
  };
  Set("FormExpr", "Estart", "0.123");
  const std::string before = SessionText(st);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.text.data(), static_cast<qint64>(c.text.size()));
    f.close();
    messages.clear();
    fileAnswers.push_back(path.toStdString());
    window->RunMenu("mnuOpenSession");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Cannot open session " + path.toStdString() + ": ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    EXPECT_EQ(FirstDifference(SessionText(st), before), "");
  }
  EXPECT_TRUE(window->RecentSessions().isEmpty());
  messages.clear();
  fileAnswers.push_back(dir.filePath(QStringLiteral("missing.json")).toStdString());
  window->RunMenu("mnuOpenSession");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(FirstDifference(SessionText(st), before), "");
}

// Writes a parameter file, opens it in a second, independent state and saves it again. Equal bytes
// in both files show that reading loses nothing the writer puts out, and the checks on single
// controls show that the values also reached the dialogs.
TEST_F(DesktopTest, OpenSessionReadsAParameterFileWrittenBySave) {
  Click("FormTech", "optTech(2)");
  Click("FormTech", "CmdOK");
  Click("FormMech", "mech(4)");
  Click("FormMech", "Command1");
  Click("FormExpr", "CheckPreEqu");  // off: the file's C are the typed concentrations
  Set("FormExpr", "Estart", "0.2");
  Set("FormExpr", "C(2)", "2e-4");
  Set("FormExpr", "ks(3)", "0.7");
  Set("FormExpr", "Eze(1)", "0.05");
  window->RunEdit([&] { SetListIndex(st.forms, st.forms.At("FormExpr", "NEL(3)"), 1); });
  Set("FormExpr", "Cond(3)", "444");
  Click("FormExpr", "optElectrode(4)");
  window->RunMenu("mnuExperimental");
  Click("FormExpr", "cmdOK");
  QTemporaryDir dir;
  const std::string first = dir.filePath(QStringLiteral("first.par")).toStdString();
  fileAnswers.push_back(first);
  window->RunMenu("mnuSave");
  ASSERT_TRUE(messages.empty()) << messages.front();

  // A fresh program opens it and saves it again: the same file.
  QtPlatform freshPlatform;
  // Feeds the same list as the first platform, so the message check after opening covers the fresh
  // state as well.
  freshPlatform.messageSink = [this](const std::string& m) { messages.push_back(m); };
  State fresh(freshPlatform);
  InitState(fresh);
  // The same click the first state received, made before opening so that the file's C are read
  // under the same setting.
  UserClick(fresh.forms, fresh.forms.At("FormExpr", "CheckPreEqu"));
  const std::string second = dir.filePath(QStringLiteral("second.par")).toStdString();
  // Handed out in the order the commands ask: opening takes the first path, saving the second.
  // There is no third, so no other command that asks for a file may run on this platform.
  std::deque<std::string> answers{first, second};
  freshPlatform.fileSink = [&answers](bool, const QString&) -> std::optional<std::string> {
    std::string a = answers.front();
    answers.pop_front();
    return a;
  };
  ASSERT_EQ(RunMenuCommand(fresh, "mnuOpenSession"), CommandResult::Done);
  ASSERT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(fresh.forms.At("FormTech", "optTech(2)").value, 1);
  EXPECT_EQ(fresh.forms.At("FormMech", "mech(4)").value, 1);
  EXPECT_EQ(fresh.forms.At("FormExpr", "optElectrode(4)").value, 1);
  EXPECT_EQ(fresh.forms.At("FormExpr", "Estart").text, "0.2");
  // Index 1 was selected before saving and is the item "2": the index counts from 0 and is not the
  // number shown.
  EXPECT_EQ(fresh.forms.At("FormExpr", "NEL(3)").SelectedItem(), "2");
  UserClick(fresh.forms, fresh.forms.At("FormExpr", "cmdOK"));
  ASSERT_EQ(RunMenuCommand(fresh, "mnuSave"), CommandResult::Done);
  QFile a(QString::fromStdString(first)), b(QString::fromStdString(second));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  // Compares the whole files byte by byte, so number formatting and line order count too.
  EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(DesktopTest, ShortcutsAndUsage) {
  const std::pair<const char*, QKeySequence> kKeys[] = {
      {"mnuSimulate", QKeySequence(Qt::Key_F5)},
      {"mnuOpenSession", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"mnuSaveSession", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"mnuPrint", QKeySequence(Qt::CTRL | Qt::Key_P)},
  };
  for (const auto& [item, keys] : kKeys) EXPECT_EQ(window->MenuAction(item)->shortcut(), keys) << item;
  auto* usage = window->findChild<QAction*>(QStringLiteral("mnuUsage"));
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->shortcut(), QKeySequence(Qt::Key_F1));
  usage->trigger();
  ASSERT_TRUE(window->UsageWindow());
  EXPECT_TRUE(window->UsageWindow()->isVisible());
  const QString text = window->UsageWindow()->findChild<QTextBrowser*>()->toPlainText();
  // A tour for the user: setting up, simulating, importing, fitting and
  // exporting, with the keys; no build instructions.
  for (const char* s : {"Using Zorvan", "Set up the experiment", "Simulate", "Import a measured curve",
                        "Auto Fit", "Export Plot", "F5", "Ctrl+S"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
  EXPECT_FALSE(text.contains(QStringLiteral("cmake"), Qt::CaseInsensitive));
}

// An empty frame says where to begin until the first command.
TEST_F(DesktopTest, StartHintUntilTheFirstCommand) {
  ASSERT_FALSE(window->StartHint().isEmpty());
  EXPECT_EQ(window->statusBar()->currentMessage(), window->StartHint());
  EXPECT_TRUE(window->StartHint().contains(QStringLiteral("F5")));
  EXPECT_TRUE(window->StartHint().contains(QStringLiteral("Import Data")));
  window->RunMenu("mnuAbout");
  EXPECT_TRUE(window->StartHint().isEmpty());
  EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
}

// Within every menu each item has its own access key.
TEST_F(DesktopTest, AccessKeysAreUniqueInEveryMenu) {
  // A work list: it starts with the menus of the bar, and submenus are appended as they are found,
  // so nested menus are checked at any depth.
  std::vector<QMenu*> menus;
  for (QAction* top : window->menuBar()->actions())
    if (top->menu()) menus.push_back(top->menu());
  // Goes by index and reads the size anew each round, because the loop body appends to the vector,
  // which would invalidate iterators.
  for (size_t i = 0; i < menus.size(); ++i) {
    std::map<QChar, QString> keys;
    for (QAction* a : menus[i]->actions()) {
      if (a->menu()) menus.push_back(a->menu());
      const QString t = a->text();
      const qsizetype amp = t.indexOf(QLatin1Char('&'));
      // Items without an access key, separators among them, are passed over, as is an ampersand
      // with nothing after it.
      if (amp < 0 || amp + 1 >= t.size()) continue;
      // Access keys ignore case, so "&Save" and "re&set" would both claim the key s.
      const QChar key = t[amp + 1].toLower();
      EXPECT_FALSE(keys.count(key)) << menus[i]->title().toStdString() << ": " << t.toStdString() << " and "
                                    << keys[key].toStdString();
      keys[key] = t;
    }
  }
}

TEST_F(DesktopTest, ArrowKeysSelectWithinAnOptionGroup) {
  window->RunMenu("mnuTech");
  QWidget* tech = window->FormWindow("FormTech");
  // Sends the key straight to the widget, which needs no keyboard focus and is handled before the
  // call returns. sendEvent does not take ownership, so the event can live on the stack.
  auto key = [](QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
  };
  // The radio buttons carry the names of the model's controls as object names, index included.
  auto option = [](QWidget* dialog, const std::string& name) {
    return dialog->findChild<QRadioButton*>(QString::fromStdString(name));
  };
  key(option(tech, "optTech(1)"), Qt::Key_Down);
  EXPECT_EQ(st.forms.At("FormTech", "optTech(2)").value, 1);
  EXPECT_EQ(st.forms.At("FormTech", "optTech(1)").value, 0);
  EXPECT_TRUE(option(tech, "optTech(2)")->isChecked());
  // Up from the second option returns to the first; the next Up is sent to the first and must
  // neither wrap to the last nor clear the selection.
  key(option(tech, "optTech(2)"), Qt::Key_Up);
  key(option(tech, "optTech(1)"), Qt::Key_Up);  // the group's first stays
  EXPECT_EQ(st.forms.At("FormTech", "optTech(1)").value, 1);
  EXPECT_EQ(st.ps.Technique, 0.0);  // copied only by OK, as a click

  // In analytical mode the list skips the mechanisms it does not offer.
  Click("FormTech", "CheckDigital");
  window->RunMenu("mnuMechamism");
  QWidget* mech = window->FormWindow("FormMech");
  // One step from mech(1) lands on mech(4) and the next on mech(9): options not on offer are
  // jumped over in a single key press. Right and Down both move forward.
  key(option(mech, "mech(1)"), Qt::Key_Right);
  EXPECT_EQ(st.forms.At("FormMech", "mech(4)").value, 1);
  key(option(mech, "mech(4)"), Qt::Key_Down);
  EXPECT_EQ(st.forms.At("FormMech", "mech(9)").value, 1);
}

// Types texts into the dialog and checks that the field is marked when its value reads as
// something other than what was typed, with the tooltip giving the reason. Only the leading number
// counts: "1e-5x" reads as 1E-05, and "O.3", which begins with a letter, as 0. Blanks around a
// number bring no mark.
TEST_F(DesktopTest, FieldsReadAsAnotherNumberAreMarked) {
  window->RunMenu("mnuExperimental");
  QWidget* expr = window->FormWindow("FormExpr");
  struct Case {
    const char* field;
    const char* text;
    const char* note;  // "" for no mark
  };
  const Case kCases[] = {
      {"Estart", "O.3", "Read as 0:"},
      {"D(1)", "1e-5x", "Read as 1E-05:"},
      {"Eend", "/home/me/cv.csv", "Read as 0:"},
      {"V", "1e999", "Overflow"},
      {"Estep", " 0.002 ", ""},
      {"txttemp", "25", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    auto* edit = expr->findChild<QLineEdit*>(QString::fromLatin1(c.field));
    ASSERT_TRUE(edit);
    Type(edit, QString::fromLatin1(c.text));
    EXPECT_EQ(st.forms.At("FormExpr", c.field).text, c.text);  // what is read is not changed
    // An empty note means no mark is expected. Every tooltip contains the empty string, so for
    // those cases this line is the one that decides.
    EXPECT_EQ(edit->property("readAsOther").toBool(), *c.note != '\0');
    EXPECT_TRUE(edit->toolTip().contains(QString::fromLatin1(c.note))) << edit->toolTip().toStdString();
  }
  // Typed right again, the mark goes.
  auto* start = expr->findChild<QLineEdit*>(QStringLiteral("Estart"));
  Type(start, QStringLiteral("0.3"));
  EXPECT_FALSE(start->property("readAsOther").toBool());
  EXPECT_TRUE(start->toolTip().isEmpty());
}

TEST_F(DesktopTest, EveryWindowFitsTheScreenAtALargeTextScale) {
  // 1.5 times the text on the offscreen screen: the dialogs scroll instead of
  // growing past the screen.
  const QFont normal = QApplication::font();
  QFont large = normal;
  large.setPointSizeF(normal.pointSizeF() * 1.5);
  // Applies to the whole application, not just this window, which is why the normal font is set
  // again at the end for the tests that follow.
  QApplication::setFont(large);
  // The old window must be gone before the new one is built on the same state and platform; the
  // assignment alone would construct the new one first. Building it anew makes every layout start
  // from the large font.
  window.reset();
  window = std::make_unique<MainWindow>(st, platform);
  window->show();
  const QSize screen = window->screen()->availableGeometry().size();
  // Every dialog is opened before any is measured, so that the sizes are those of windows actually
  // laid out.
  for (const char* item : {"mnuTech", "mnuMechamism", "mnuExperimental", "mnuOption", "mnuAbout"})
    window->RunMenu(item);
  Process(50);
  for (const char* form : {"FormTech", "FormMech", "FormExpr", "formOption", "FormAbout"}) {
    QWidget* w = window->FormWindow(form);
    EXPECT_LE(w->height(), screen.height()) << form;
    EXPECT_LE(w->width(), screen.width()) << form;
  }
  EXPECT_LE(window->height(), screen.height());
  EXPECT_LE(window->width(), screen.width());
  QApplication::setFont(normal);
}

// The extension comes from the first pattern in the brackets, so "*.txt *.dat" gives txt. A
// pattern that names no definite extension, such as * or *.*, and a filter with no pattern at all
// give an empty string.
TEST(FilterSuffix, TheChosenFiltersExtension) {
  EXPECT_EQ(FilterSuffix(QStringLiteral("csv (*.csv)")), QStringLiteral("csv"));
  EXPECT_EQ(FilterSuffix(QStringLiteral("parameter (*.par)")), QStringLiteral("par"));
  EXPECT_EQ(FilterSuffix(QStringLiteral("text (*.txt *.dat)")), QStringLiteral("txt"));
  EXPECT_EQ(FilterSuffix(QStringLiteral("all (*)")), QString());
  EXPECT_EQ(FilterSuffix(QStringLiteral("odd (*.*)")), QString());
  EXPECT_EQ(FilterSuffix(QStringLiteral("no pattern")), QString());
}

}  // namespace
}  // namespace zorvan::testing
