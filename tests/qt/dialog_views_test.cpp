// The technique, mechanism and experimental dialogs of the real main window
// under the offscreen platform: every control on screen with its model text,
// edits that run their handlers, the simulation mode, the rows of a
// mechanism, activation, OK and the close button, the layout.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/forms_model.h"
#include "app/state.h"
#include "params/curve_records.h"
#include "params/number_text.h"
#include "qt/app_icon.h"
#include "qt/import_preview.h"
#include "qt_fixture.h"
#include "test_util.h"

namespace zorvan::testing {
namespace {

class DialogViewsTest : public QtFixture {
 protected:
  // Opens a dialog through its menu command, as the user does.
  QDialog* Open(const char* menuItem, const char* form) {
    window->MenuAction(menuItem)->trigger();
    Process(0);
    auto* dialog = qobject_cast<QDialog*>(window->FormWindow(form));
    EXPECT_TRUE(dialog && dialog->isVisible()) << form;
    return dialog;
  }
  template <class W>
  static W* Widget(QWidget* dialog, const std::string& name) {
    auto* w = dialog->findChild<W*>(QString::fromStdString(name));
    EXPECT_TRUE(w) << name;
    return w;
  }
  // The user makes the window the active one (clicks into it).
  static void Activate(QWidget* dialog) {
    dialog->activateWindow();
    Process(20);
  }
  void RunEdit(const std::function<void()>& write) { window->RunEdit(write); }
  double Caption(const char* name) {
    double v = 0;
    EXPECT_TRUE(ReadNumberStrict(st.forms.At("FormExpr", name).text, v)) << name;
    return v;
  }
};

// The text a widget shows: a field's text, a label's caption, a frame's title,
// a button's caption, a list's picked entry.
std::string Shown(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
  return "?";
}

TEST_F(DialogViewsTest, EveryControlIsOnScreenWithItsTextAndFlag) {
  Open("mnuTech", "FormTech");
  Open("mnuMechamism", "FormMech");
  Open("mnuExperimental", "FormExpr");
  for (const char* form : {"FormTech", "FormMech", "FormExpr"}) {
    QWidget* dialog = window->FormWindow(form);
    for (const Control& c : st.forms.controls) {
      if (c.form != form) continue;
      SCOPED_TRACE(c.form + "." + c.name);
      QWidget* w = Widget<QWidget>(dialog, c.name);
      if (!w) continue;
      if (c.kind == ControlKind::ComboBox)
        EXPECT_EQ(Shown(w), c.SelectedItem());
      else
        EXPECT_EQ(Shown(w), c.text);
      // A control inside a hidden frame is hidden with it.
      const bool shown = c.visible && (c.parent.empty() || st.forms.At(form, c.parent).visible);
      EXPECT_EQ(w->isVisible(), shown);
      EXPECT_EQ(w->isEnabled(), c.enabled);
    }
  }
  // The symbol-typeface captions read as Greek letters; the temperature label
  // keeps its blank.
  QWidget* expr = window->FormWindow("FormExpr");
  const std::pair<const char*, const char*> kCaptions[] = {
      {"LabelRuUnit", "(\xCE\xA9)"},
      {"LabelSpeciesCond", "\xCE\xBB (M/\xCE\xA9)"},
      {"LabelLambda", "\xCE\xBB"},
      {"LabelOhm", "\xCE\xA9)"},
      {"LabelHetAlpha", "\xCE\xB1"},
      {"Labeltxttemp",
       "T ( \xC2\xB0"
       "C)"},
      {"Frame3", "Instrumental Parameters"},
      {"Frame2", "Heterogeneous Reaction"},
  };
  for (const auto& [name, text] : kCaptions) EXPECT_EQ(Shown(Widget<QWidget>(expr, name)), text) << name;
}

// F/RT at 25 °C and the Nernst ratio of a couple with E° = 0.1 V at the start
// potential 0.3 V: the pre-equilibrated share of A is 1 / (1 + x^n).
const double kFRT = 96484.6 / (8.31441 * 298.14);
const double kRatio = std::exp(kFRT * (0.1 - 0.3));
// A caption holds four significant digits.
constexpr double kCaptionTol = 5e-4;

TEST_F(DialogViewsTest, EditsClicksAndPicksRunTheirHandlersAtOnce) {
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  auto* td = Widget<QLineEdit>(expr, "td");
  EXPECT_TRUE(td->isReadOnly());

  // The drop time follows E step and v.
  Type(Widget<QLineEdit>(expr, "Estep"), QStringLiteral("0.01"));
  EXPECT_EQ(st.forms.At("FormExpr", "Estep").text, "0.01");
  EXPECT_EQ(st.forms.At("FormExpr", "td").text, "1");
  EXPECT_EQ(td->text(), QStringLiteral("1"));
  Type(Widget<QLineEdit>(expr, "V"), QStringLiteral("0.02"));
  EXPECT_EQ(td->text(), QStringLiteral("0.5"));

  // The initial concentrations follow C(1), pre-equilibrated at E start.
  auto* cinit1 = Widget<QLabel>(expr, "Cinit(1)");
  auto* cinit2 = Widget<QLabel>(expr, "Cinit(2)");
  Type(Widget<QLineEdit>(expr, "C(1)"), QStringLiteral("2e-3"));
  EXPECT_EQ(st.forms.At("FormExpr", "C(1)").text, "2e-3");
  EXPECT_CLOSE(Caption("Cinit(1)"), 2e-3 / (1 + kRatio), kCaptionTol);
  EXPECT_CLOSE(Caption("Cinit(2)"), 2e-3 * kRatio / (1 + kRatio), kCaptionTol);
  EXPECT_EQ(cinit1->text().toStdString(), st.forms.At("FormExpr", "Cinit(1)").text);
  EXPECT_EQ(cinit2->text().toStdString(), st.forms.At("FormExpr", "Cinit(2)").text);

  // Picking two electrons squares the ratio.
  auto* nel = Widget<QComboBox>(expr, "NEL(1)");
  nel->setFocus();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(nel, &down);
  EXPECT_EQ(st.forms.At("FormExpr", "NEL(1)").listIndex, 1);
  EXPECT_CLOSE(Caption("Cinit(2)"), 2e-3 * kRatio * kRatio / (1 + kRatio * kRatio), kCaptionTol);
  EXPECT_EQ(cinit2->text().toStdString(), st.forms.At("FormExpr", "Cinit(2)").text);

  // Unticking pre-equilibration shows the typed values.
  Widget<QCheckBox>(expr, "CheckPreEqu")->click();
  EXPECT_EQ(st.forms.At("FormExpr", "CheckPreEqu").value, 0);
  EXPECT_CLOSE(Caption("Cinit(2)"), 0.0, 0.0);
  EXPECT_CLOSE(std::stod(cinit1->text().toStdString()), 2e-3, kCaptionTol);

  // Ticking a fitted box shows its bounds; unticking hides them.
  auto* fitted = Widget<QCheckBox>(expr, "CheckFitted(11)");
  auto* lower = Widget<QLineEdit>(expr, "TextCmin(11)");
  auto* upper = Widget<QLineEdit>(expr, "TextCmax(11)");
  EXPECT_FALSE(lower->isVisible());
  fitted->click();
  EXPECT_TRUE(lower->isVisible() && upper->isVisible());
  EXPECT_EQ(lower->text(), QStringLiteral("-0.2"));
  EXPECT_EQ(upper->text(), QStringLiteral("0.2"));
  fitted->click();
  EXPECT_FALSE(lower->isVisible() || upper->isVisible());

  // The preconcentration frame follows its box.
  auto* pre = Widget<QGroupBox>(expr, "FramePre");
  EXPECT_FALSE(pre->isVisible());
  Widget<QCheckBox>(expr, "CheckPreCon")->click();
  EXPECT_TRUE(pre->isVisible());
  EXPECT_TRUE(Widget<QLineEdit>(expr, "txtTpreconst")->isVisible());

  // Square wave: the pulse time follows the frequency and cannot be typed.
  QDialog* tech = Open("mnuTech", "FormTech");
  Widget<QRadioButton>(tech, "optTech(5)")->click();
  Activate(expr);
  auto* tp = Widget<QLineEdit>(expr, "tp");
  EXPECT_TRUE(tp->isVisible() && tp->isReadOnly());
  EXPECT_FALSE(Widget<QLineEdit>(expr, "V")->isVisible());
  EXPECT_TRUE(Widget<QLabel>(expr, "LabelV")->isVisible());
  Type(Widget<QLineEdit>(expr, "TextF"), QStringLiteral("20"));
  EXPECT_EQ(tp->text(), QStringLiteral("0.025"));
}

TEST_F(DialogViewsTest, ChangesTheProgramMakesShowAtOnce) {
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  auto* lower = Widget<QLineEdit>(expr, "TextCmin(1)");
  const QPoint lowerAt = lower->mapTo(expr, QPoint(0, 0));
  // Import Data writes E step; a fit writes its value into a box's caption.
  RunEdit([&] {
    SetText(st.forms, st.forms.At("FormExpr", "Estep"), "0.002");
    SetText(st.forms, st.forms.At("FormExpr", "CheckFitted(1)"), "-1.234e-10");
  });
  EXPECT_EQ(Widget<QLineEdit>(expr, "td")->text(), QStringLiteral("0.2"));
  EXPECT_EQ(Widget<QCheckBox>(expr, "CheckFitted(1)")->text(), QStringLiteral("-1.234e-10"));
  // The fitted column is wide enough for it: the bounds stay where they were.
  Process(20);
  EXPECT_EQ(lower->mapTo(expr, QPoint(0, 0)), lowerAt);
}

TEST_F(DialogViewsTest, AnalyticalModeOffersItsMechanismsAndElectrodes) {
  QDialog* tech = Open("mnuTech", "FormTech");
  QDialog* mech = Open("mnuMechamism", "FormMech");
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  auto* digital = Widget<QCheckBox>(tech, "CheckDigital");
  auto* nine = Widget<QRadioButton>(mech, "mech(9)");
  Process(20);  // the first layout, before its position is taken
  const QPoint nineAt = nine->mapTo(mech, QPoint(0, 0));
  for (bool analytical : {true, false}) {
    SCOPED_TRACE(analytical ? "analytical" : "digital");
    digital->click();
    EXPECT_EQ(st.ps.DigitalSim, analytical ? 0.0 : 1.0);
    for (int m = 1; m <= 17; ++m)
      EXPECT_EQ(Widget<QRadioButton>(mech, Indexed("mech", m))->isVisible(),
                !analytical || m == 1 || m == 4 || m == 9)
          << m;
    // The list closes up over the hidden options and opens again (a loaded
    // machine may take a while to lay it out).
    QElapsedTimer settle;
    settle.start();
    do {
      Process(20);
    } while (settle.elapsed() < 3000 && (analytical ? nine->mapTo(mech, QPoint(0, 0)).y() >= nineAt.y()
                                                    : nine->mapTo(mech, QPoint(0, 0)) != nineAt));
    if (analytical) {
      EXPECT_LT(nine->mapTo(mech, QPoint(0, 0)).y(), nineAt.y());
      EXPECT_GT(nine->y(), Widget<QRadioButton>(mech, "mech(4)")->y());
    } else {
      EXPECT_EQ(nine->mapTo(mech, QPoint(0, 0)), nineAt);
    }
    for (int e = 7; e <= 8; ++e)  // both simulators offer every electrode
      EXPECT_TRUE(Widget<QRadioButton>(expr, Indexed("optElectrode", e))->isVisible()) << e;
    EXPECT_EQ(Widget<QLineEdit>(expr, "Ru")->isEnabled(), !analytical);
  }
}

TEST_F(DialogViewsTest, ActivationArrangesTheRowsOfTheMechanism) {
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  // Mechanism 1: species A and B, one electrode reaction, no homogeneous one.
  EXPECT_FALSE(Widget<QLabel>(expr, "specie(3)")->isVisible());
  EXPECT_FALSE(Widget<QLineEdit>(expr, "ks(2)")->isVisible());
  EXPECT_FALSE(Widget<QLineEdit>(expr, "kf(1)")->isVisible());
  const char* const kFixed[] = {"D(1)", "ks(1)", "Eze(1)", "cmdOK"};
  std::vector<QPoint> at;
  for (const char* name : kFixed) at.push_back(Widget<QWidget>(expr, name)->mapTo(expr, QPoint(0, 0)));

  // The user picks mechanism 13 and comes back to the experimental dialog:
  // its activation reads the pick, without an OK in the mechanism dialog.
  QDialog* mech = Open("mnuMechamism", "FormMech");
  Activate(mech);
  Widget<QRadioButton>(mech, "mech(13)")->click();
  Activate(expr);
  EXPECT_EQ(st.ps.Mechanism, 13.0);

  struct Row {
    const char* base;
    int index;
    bool shown;
    const char* text;  // nullptr: any
  };
  const Row kRows[] = {
      {"specie", 1, true, "A"},
      {"specie", 2, true, "B"},
      {"specie", 3, true, "C"},
      {"specie", 4, true, "D"},
      {"D", 4, true, nullptr},
      {"Cond", 3, true, nullptr},
      {"heter", 1, true, "A+ne=B"},
      {"heter", 2, true, "C+ne=D"},
      {"heter", 3, false, nullptr},
      {"ks", 2, true, nullptr},
      {"ks", 3, false, nullptr},
      {"NEL", 2, true, nullptr},
      {"NEL", 3, false, nullptr},
      {"Eze", 3, false, nullptr},
      {"CheckFitted", 6, true, nullptr},
      {"CheckFitted", 7, false, nullptr},
      {"CheckFitted", 12, true, nullptr},
      {"CheckFitted", 13, false, nullptr},
      {"homo", 1, true, "B=D"},
      {"homo", 2, true, "C=A"},
      {"homo", 3, false, nullptr},
      {"pl", 2, true, nullptr},
      {"kf", 2, true, nullptr},
      {"kb", 3, false, nullptr},
      {"CheckFitted", 15, true, nullptr},
      {"CheckFitted", 16, false, nullptr},
      {"CheckFitted", 18, true, nullptr},
      {"CheckFitted", 19, false, nullptr},
      {"LabelKeq", 1, true, nullptr},
      {"LabelKeq", 2, true, nullptr},
      {"LabelKeq", 3, false, nullptr},
  };
  for (const Row& r : kRows) {
    const std::string name = Indexed(r.base, r.index);
    QWidget* w = Widget<QWidget>(expr, name);
    if (!w) continue;
    EXPECT_EQ(w->isVisible(), r.shown) << name;
    if (r.text) {
      EXPECT_EQ(Shown(w), r.text) << name;
    }
  }
  // Keq = kf / kb = 10 / 0.01 on screen.
  for (int h = 1; h <= 2; ++h)
    EXPECT_CLOSE(std::stod(Widget<QLabel>(expr, Indexed("LabelKeq", h))->text().toStdString()), 1000.0,
                 kCaptionTol);

  // Rows that appear leave the others in their columns.
  for (size_t i = 0; i < at.size(); ++i)
    EXPECT_EQ(Widget<QWidget>(expr, kFixed[i])->mapTo(expr, QPoint(0, 0)), at[i]) << kFixed[i];

  // OK in the mechanism dialog applies too; the next activation follows it.
  Activate(mech);
  Widget<QRadioButton>(mech, "mech(3)")->click();
  Widget<QPushButton>(mech, "Command1")->click();
  EXPECT_FALSE(mech->isVisible());
  Activate(expr);
  EXPECT_TRUE(Widget<QLineEdit>(expr, "ks(3)")->isVisible());
  EXPECT_FALSE(Widget<QLineEdit>(expr, "kf(1)")->isVisible());
}

TEST_F(DialogViewsTest, OkAppliesAndHidesTheCloseButtonHidesAndKeepsTheTexts) {
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  Type(Widget<QLineEdit>(expr, "Estart"), QStringLiteral("0.25"));
  Widget<QPushButton>(expr, "cmdOK")->click();
  EXPECT_FALSE(expr->isVisible());
  EXPECT_FALSE(st.forms.FindForm("FormExpr")->visible);
  EXPECT_EQ(st.ps.EStart, 0.25);

  Open("mnuExperimental", "FormExpr");
  Type(Widget<QLineEdit>(expr, "Eend"), QStringLiteral("-0.4"));
  expr->close();
  EXPECT_FALSE(expr->isVisible());
  EXPECT_FALSE(st.forms.FindForm("FormExpr")->visible);
  Open("mnuExperimental", "FormExpr");
  EXPECT_EQ(Widget<QLineEdit>(expr, "Estart")->text(), QStringLiteral("0.25"));
  EXPECT_EQ(Widget<QLineEdit>(expr, "Eend")->text(), QStringLiteral("-0.4"));
  EXPECT_EQ(st.ps.EEnd, -0.4);  // the activation loaded the parameter set

  // The technique and mechanism dialogs alike.
  QDialog* tech = Open("mnuTech", "FormTech");
  Widget<QRadioButton>(tech, "optTech(3)")->click();
  tech->close();
  EXPECT_FALSE(tech->isVisible());
  EXPECT_FALSE(st.forms.FindForm("FormTech")->visible);
  Open("mnuTech", "FormTech");
  EXPECT_TRUE(Widget<QRadioButton>(tech, "optTech(3)")->isChecked());
  Widget<QPushButton>(tech, "CmdOK")->click();
  EXPECT_FALSE(tech->isVisible());
  EXPECT_EQ(st.ps.Technique, 3.0);
  QDialog* mech = Open("mnuMechamism", "FormMech");
  Widget<QRadioButton>(mech, "mech(7)")->click();
  mech->close();
  EXPECT_FALSE(mech->isVisible());
  Open("mnuMechamism", "FormMech");
  EXPECT_TRUE(Widget<QRadioButton>(mech, "mech(7)")->isChecked());
}

TEST_F(DialogViewsTest, ExperimentalDialogFitsTheScreenAndTabsInReadingOrder) {
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  auto* view = Widget<QWidget>(expr, "FormExpr.view");
  ASSERT_TRUE(view);
  // A 1280 x 800 screen less a title bar and a task bar.
  const QMargins m = expr->layout()->contentsMargins();
  const QSize need = view->sizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom());
  EXPECT_LE(need.width(), 1280 - 16);
  EXPECT_LE(need.height(), 800 - 80);

  // Tab from E start on: the instrumental fields, the electrode, the
  // electrolyte, the species row by row, the pre-treatment, the reactions, OK.
  const std::vector<std::string> kOrder = {"Estart",
                                           "Eend",
                                           "Estep",
                                           "V",
                                           "td",
                                           "txttemp",
                                           "ComboScan",
                                           "TextF",
                                           "tp",
                                           "Epulse",
                                           "Noise",
                                           "Cdl",
                                           "Ru",
                                           "ComboAccuracy",
                                           "optElectrode(1)",
                                           "ARE",
                                           "TextDis",
                                           "TextElectrolyteC",
                                           "TextVis",
                                           "D(1)",
                                           "C(1)",
                                           "CheckFitted(1)",
                                           "TextCmin(1)",
                                           "TextCmax(1)",
                                           "Cond(0)",
                                           "D(2)",
                                           "CheckPreEqu",
                                           "CheckPreCon",
                                           "NEL(1)",
                                           "ks(1)",
                                           "CheckFitted(5)",
                                           "alph(1)",
                                           "Eze(1)",
                                           "CheckFitted(11)",
                                           "NEL(2)",
                                           "pl(1)",
                                           "kf(1)",
                                           "kb(1)",

                                           "cmdOK"};
  std::vector<std::string> chain;
  QWidget* start = Widget<QWidget>(expr, "Estart");
  for (QWidget* w = start; w;) {
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w->objectName().toStdString());
    w = w->nextInFocusChain();
    if (w == start) break;
  }
  size_t last = 0;
  for (const std::string& name : kOrder) {
    auto it = std::find(chain.begin(), chain.end(), name);
    ASSERT_NE(it, chain.end()) << name;
    const size_t pos = static_cast<size_t>(it - chain.begin());
    EXPECT_GE(pos, last) << name;
    last = pos;
  }
}

// Legible when the text is large: every caption has room for its whole
// text and every number field for its digits, in a font twice the size.
TEST_F(DialogViewsTest, ALargerFontWidensTheControls) {
  const QFont normal = QApplication::font();
  QFont large = normal;
  large.setPointSizeF(normal.pointSizeF() * 2);
  QApplication::setFont(large);
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  Process(20);
  const auto labels = expr->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  for (QLabel* l : labels)
    if (l->isVisible()) {
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
    }
  for (QAbstractButton* b : expr->findChildren<QAbstractButton*>())
    if (b->isVisible()) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    }
  for (QLineEdit* e : expr->findChildren<QLineEdit*>())
    if (e->isVisible()) {
      EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(QStringLiteral("-0.00005")))
          << e->objectName().toStdString();
    }
  QApplication::setFont(normal);
}

// Screenshots for the README, only when asked for:
// ZORVAN_SCREENSHOT_DIR=docs/screenshots test_qt --gtest_filter=*DialogScreenshots*
// (without it they go to a scratch folder; every one must come out whole).
TEST_F(DialogViewsTest, DialogScreenshots) {
  QTemporaryDir scratch;
  const char* asked = std::getenv("ZORVAN_SCREENSHOT_DIR");
  const QString dir = asked != nullptr ? QString::fromUtf8(asked) : scratch.path();
  QDir().mkpath(dir);
  QApplication::setWindowIcon(AppIcon());
  // Mechanism 13 shows every kind of row of the experimental dialog, the
  // preconcentration box its frame.
  Open("mnuMechamism", "FormMech");
  Widget<QRadioButton>(window->FormWindow("FormMech"), "mech(13)")->click();
  Open("mnuTech", "FormTech");
  QDialog* expr = Open("mnuExperimental", "FormExpr");
  Widget<QCheckBox>(expr, "CheckFitted(12)")->click();
  Widget<QCheckBox>(expr, "CheckPreCon")->click();
  Process(100);
  const std::pair<const char*, const char*> kShots[] = {
      {"FormTech", "form_tech.png"}, {"FormMech", "form_mech.png"}, {"FormExpr", "form_expr.png"}};
  for (const auto& [form, file] : kShots) {
    QWidget* dialog = window->FormWindow(form);
    // The experimental dialog's content whole, whatever the test screen's size.
    QWidget* shown = form == std::string("FormExpr")
                         ? dialog->findChild<QWidget*>(QStringLiteral("FormExpr.view"))
                         : dialog;
    ASSERT_TRUE(shown);
    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(file);
    EXPECT_TRUE(shown->grab().save(path));
    EXPECT_GT(QImage(path).height(), 100) << file;
  }
  // Import Data's preview of a file written as a CH Instruments export.
  QFile chi(QStringLiteral(ZORVAN_TEST_DATA "/import/chi_cv.txt"));
  ASSERT_TRUE(chi.open(QIODevice::ReadOnly));
  const QByteArray bytes = chi.readAll();
  ImportPreview preview(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                        ImportOptions{});
  preview.show();
  Process(100);
  const QString path = dir + QStringLiteral("/import_preview.png");
  EXPECT_TRUE(preview.grab().save(path));
  EXPECT_GT(QImage(path).height(), 100);
}

// Run > Fit Series...: the fit-set table has a row per measured curve of the
// curve list (file and points, ticked; its scan rate beside it), no more.
TEST_F(DialogViewsTest, FitSeriesWindowListsTheMeasuredCurves) {
  for (const char* rate : {"0.05", "0.2"}) {
    CurveRecord r;
    r.name = std::string("cv_") + rate + ".csv";
    r.measured = true;
    r.origin = CurveOrigin{CurveOriginKind::File, r.name, "", {{"scan rate /V/s", rate}}};
    for (int k = 0; k < 50; ++k) {
      r.e.push_back(0.4 - 0.01 * k);
      r.i.push_back(1e-6 * std::exp(-std::pow((0.1 - r.e.back()) / 0.03, 2)));
    }
    st.curves.Add(std::move(r));
  }
  QDialog* dialog = Open("mnuFitSeries", "FormFitSet");
  auto* first = Widget<QCheckBox>(dialog, "CheckFitSetIn(1)");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->isChecked());
  EXPECT_EQ(first->text(), QStringLiteral("cv_0.05.csv   50 points"));
  EXPECT_EQ(Widget<QLineEdit>(dialog, "txtFitSetRate(2)")->text(), QStringLiteral("0.2"));
  EXPECT_FALSE(Widget<QCheckBox>(dialog, "CheckFitSetIn(3)")->isVisible());
  EXPECT_TRUE(Widget<QPushButton>(dialog, "cmdFitSeries"));
  const char* asked = std::getenv("ZORVAN_SCREENSHOT_DIR");
  if (asked != nullptr) {
    EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(asked) + QStringLiteral("/fit_series_window.png")));
  }
}

TEST_F(DialogViewsTest, ImportPreviewOfAFileWithoutATableNamesNoEmptyLayout) {
  const std::string bytes = "\x89PNG\r\n\x1a\n binary, no numbers\n";
  ImportPreview preview(bytes, ImportOptions{});
  preview.show();
  Process(20);
  EXPECT_EQ(preview.FormatLabel()->text(), QStringLiteral("delimited text"));
}

// Return presses OK in the technique and mechanism dialogs, from whichever
// option has the focus.
TEST_F(DialogViewsTest, ReturnPressesOkInTheTechniqueAndMechanismDialogs) {
  struct Case {
    const char *item, *form, *option, *ok;
  };
  for (const Case& c : {Case{"mnuTech", "FormTech", "optTech(3)", "CmdOK"},
                        Case{"mnuMechamism", "FormMech", "mech(7)", "Command1"}}) {
    SCOPED_TRACE(c.form);
    QDialog* dialog = Open(c.item, c.form);
    auto* option = Widget<QRadioButton>(dialog, c.option);
    option->click();
    option->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(option, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(option, &release);
    Process(0);
    EXPECT_FALSE(dialog->isVisible());
  }
  EXPECT_EQ(st.ps.Technique, 3.0);
  EXPECT_EQ(st.ps.Mechanism, 7.0);
}

}  // namespace
}  // namespace zorvan::testing
