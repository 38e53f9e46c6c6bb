// The real main window under the offscreen platform: the menu tree and its
// states, the command dispatch, the plot and results windows, the clipboard
// and printing.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/commands.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/recording_platform.h"
#include "figures/image_canvas.h"
#include "qt/app_icon.h"
#include "qt/plot_window.h"
#include "qt/result_view.h"
#include "qt_fixture.h"

namespace zorvan::testing {
namespace {

using MainWindowTest = QtFixture;

// The menu bar as the user sees it: "caption" for an item, "caption>" for a
// submenu followed by its items, "</" at its end, "-" for a separator.
void Walk(const QMenu* menu, std::vector<std::string>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out.push_back("-");
    } else if (a->menu()) {
      out.push_back(a->text().toStdString() + ">");
      Walk(a->menu(), out);
      out.push_back("</");
    } else {
      out.push_back(a->text().toStdString());
    }
  }
}

TEST_F(MainWindowTest, MenuTreeAndStatesAtStartUp) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Zorvan for Windows"));
  std::vector<std::string> tree;
  for (QAction* top : window->menuBar()->actions()) {
    tree.push_back(top->text().toStdString() + ">");
    ASSERT_TRUE(top->menu());
    Walk(top->menu(), tree);
    tree.push_back("</");
  }
  const std::vector<std::string> expected = {"&File>",
                                             "&Open Session...",
                                             "Sa&ve Session...",
                                             "Recent Sessio&ns>",
                                             "</",
                                             "-",
                                             "&Save...",
                                             "-",
                                             "&Import Data...",
                                             "&Export Data...",
                                             "-",
                                             "&Copy to Clipboard",
                                             "&Print",
                                             "Export P&lot...",
                                             "Export Pro&files...",
                                             "-",
                                             "E&xit",
                                             "</",
                                             "&Edit>",
                                             "&Undo",
                                             "&Redo",
                                             "</",
                                             "&Input>",
                                             "&Techniques...",
                                             "&Mechamism...",
                                             "&Experimental...",
                                             "</",
                                             "&Run>",
                                             "&Simulate",
                                             "-",
                                             "&Manual Fit",
                                             "&Auto Fit",
                                             "&Use Fitted Values",
                                             "Fit Se&ries...",
                                             "-",
                                             "Ma&nual Seprarte",
                                             "Auto S&eparate",
                                             "</",
                                             "&Display>",
                                             "&Option...",
                                             "&Plot",
                                             "&Next Curve",
                                             "&Clear",
                                             "&Residuals",
                                             "-",
                                             "Over&lap New Curves",
                                             "Reset &Zoom",
                                             "C&urves...",
                                             "Pro&files...",
                                             "</",
                                             "&Analysis>",
                                             "&Find Peak",
                                             "Find &Halfwave E",
                                             "&Theoretical Peak",
                                             "-",
                                             "&Semi-differentiate",
                                             "S&emi-intergrate",
                                             "&Differentiate",
                                             "&Integrate",
                                             "-",
                                             "&X Data>",
                                             "1000X",
                                             "10X",
                                             "0.1X",
                                             "0.001X",
                                             "-X",
                                             "</",
                                             "&Y Data>",
                                             "1000Y",
                                             "10Y",
                                             "0.1Y",
                                             "0.001Y",
                                             "-Y",
                                             "</",
                                             "</",
                                             "&Window>",
                                             "&Tile",
                                             "&Cascade",
                                             "-",
                                             "&Plot",
                                             "&Result",
                                             "</",
                                             "&Help>",
                                             "&Usage",
                                             "&About...",
                                             "</"};
  EXPECT_EQ(tree, expected);

  // Display and Analysis are greyed out; everything else can be chosen, and
  // nothing has a check mark.
  for (QAction* top : window->menuBar()->actions()) {
    const bool dataMenu =
        top->objectName() == QStringLiteral("mnuDisplay") || top->objectName() == QStringLiteral("mnuData");
    EXPECT_EQ(top->isEnabled(), !dataMenu) << top->objectName().toStdString();
  }
  for (const char* item : {"mnuSave", "mnuImport", "mnuCopyto", "mnuSimulate", "mnuAutoFit", "mnuAbout"}) {
    QAction* a = window->MenuAction(item);
    ASSERT_TRUE(a) << item;
    EXPECT_TRUE(a->isEnabled()) << item;
    EXPECT_FALSE(a->isCheckable()) << item;
  }
  // Nothing is shown or plotted at start-up.
  EXPECT_FALSE(window->FormWindow("FormPlot")->isVisible());
  EXPECT_FALSE(window->FormWindow("FormResult")->isVisible());
}

TEST_F(MainWindowTest, FirstSimulateEnablesDisplayAndAnalysisAndPlots) {
  window->MenuAction("mnuSimulate")->trigger();
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(window->MenuAction("mnuDisplay")->isEnabled());
  EXPECT_TRUE(window->MenuAction("mnuData")->isEnabled());
  EXPECT_TRUE(window->FormWindow("FormPlot")->isVisible());
  EXPECT_GE(st.cs.CurveCount, 1.0);
  Process(100);
  EXPECT_GT(InkShare(platform.Image().Image()), 0.005);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the hourglass is off again
}

TEST_F(MainWindowTest, ImportDataThroughTheFileDialog) {
  // Cancelled: no plot, the results window stays away, the submenus keep their state.
  window->MenuAction("mnuImport")->trigger();
  ASSERT_EQ(fileFilters.size(), 1u);
  EXPECT_EQ(fileFilters[0],
            QStringLiteral("Measured curves (*.csv *.txt *.dta *.DTA *.mpt *.dat);;csv (*.csv);;all (*)"));
  EXPECT_FALSE(window->FormWindow("FormResult")->isVisible());
  EXPECT_FALSE(window->FormWindow("FormPlot")->isVisible());
  EXPECT_FALSE(window->MenuAction("mnuDisplay")->isEnabled());

  // A file: plotted, its summary in the results window, the submenus enabled.
  QTemporaryDir dir;
  const QString csv = dir.filePath(QStringLiteral("cv.csv"));
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  for (int i = 0; i <= 60; ++i)
    file.write(QByteArray::number(0.3 - 0.01 * i) + "," + QByteArray::number(1e-6 * std::sin(0.1 * i)) +
               "\r\n");
  file.close();
  messages.clear();
  fileAnswers.push_back(csv.toStdString());
  window->MenuAction("mnuImport")->trigger();
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(window->FormWindow("FormResult")->isVisible());
  EXPECT_TRUE(window->FormWindow("FormPlot")->isVisible());
  EXPECT_TRUE(window->MenuAction("mnuDisplay")->isEnabled());
  EXPECT_TRUE(window->MenuAction("mnuData")->isEnabled());
  EXPECT_TRUE(window->Results()->toPlainText().startsWith(QStringLiteral("Number of data point =")));
}

// The import preview shows what the file holds as it will be read; the
// user's changes are what gets imported, and the sign rule and cycle stay
// chosen in the import dialog's data.
TEST_F(MainWindowTest, ImportPreviewShowsTheFileAndTakesTheUsersChoice) {
  const std::string nova = std::string(ZORVAN_TEST_DATA) + "/import/nova_cv.txt";
  previewAnswer = [](ImportPreview& p) {
    EXPECT_EQ(p.FormatLabel()->text(), QStringLiteral("Metrohm Autolab NOVA ASCII export (tab separated)"));
    EXPECT_EQ(p.EColumnBox()->currentText(), QStringLiteral("WE(1).Potential (V)"));
    EXPECT_EQ(p.IColumnBox()->currentText(), QStringLiteral("WE(1).Current (A)"));
    EXPECT_TRUE(p.SignBox()->isChecked());
    EXPECT_TRUE(p.SignBox()->isEnabled());
    EXPECT_EQ(p.CycleBox()->currentText(), QStringLiteral("first complete cycle"));
    EXPECT_EQ(p.CycleBox()->count(), 4);  // first complete, all, 1, 2
    EXPECT_EQ(p.Rows()->rowCount(), 8);
    EXPECT_EQ(p.Rows()->horizontalHeaderItem(3)->text(), QStringLiteral("E: WE(1).Potential (V)"));
    EXPECT_EQ(p.StatusLabel()->text(),
              QStringLiteral("32 points, cycle 1 of 2; 2 rows without E and I skipped; "
                             "current sign reversed"));
    // The applied potential, the file's sign and the second cycle.
    p.EColumnBox()->setCurrentIndex(0);
    p.SignBox()->setChecked(false);
    p.CycleBox()->setCurrentIndex(3);
    EXPECT_EQ(p.StatusLabel()->text(),
              QStringLiteral("32 points, cycle 2 of 2; 2 rows without E and I skipped"));
    return true;
  };
  fileAnswers.push_back(nova);
  window->MenuAction("mnuImport")->trigger();
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(st.ps.NData, 32);
  EXPECT_EQ(st.cs.EData(2), 0.025);  // applied, exact
  EXPECT_GT(st.cs.IData(9, 1), 0);   // 0.2 V, oxidation positive as in the file
  EXPECT_EQ(st.forms.At("FormImport", "CheckImportSign").value, 0);
  EXPECT_EQ(st.forms.At("FormImport", "ComboImportCycle").SelectedItem(), "2");
  EXPECT_TRUE(st.forms.At("FormImport", "txtImportE").text.empty());  // columns are per file

  // Cancelled: the import ends without a word and the store keeps its points.
  previewAnswer = [](ImportPreview&) { return false; };
  fileAnswers.push_back(nova);
  window->MenuAction("mnuImport")->trigger();
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(st.ps.NData, 32);
}

// A file of no known instrument is taken with the program's sign; the
// preview's sign box can still reverse it.
TEST_F(MainWindowTest, ThePreviewsSignBoxReversesAnyFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cv.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("E/V;I/A\r\n0,2;1e-6\r\n0,19;2e-6\r\n0,18;3e-6\r\n");
  file.close();
  previewAnswer = [](ImportPreview& p) {
    EXPECT_TRUE(p.SignBox()->isEnabled());
    EXPECT_FALSE(p.SignBox()->isChecked());
    p.SignBox()->setChecked(true);
    EXPECT_NE(p.StatusLabel()->text().indexOf(QStringLiteral("current sign reversed")), -1)
        << p.StatusLabel()->text().toStdString();
    return true;
  };
  fileAnswers.push_back(path.toStdString());
  window->MenuAction("mnuImport")->trigger();
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(st.cs.IData(2, 1), -2e-6);
}

TEST_F(MainWindowTest, CopyToClipboardPlacesThePlotImage) {
  FillCv();
  DrawPlot(st);
  ASSERT_TRUE(messages.empty());
  window->MenuAction("mnuCopyto")->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), platform.Image().Image().size());
  // Black lines on white: some ink, but far from a filled picture.
  const double ink = InkShare(copied);
  EXPECT_GT(ink, 0.005);
  EXPECT_LT(ink, 0.5);
}

TEST_F(MainWindowTest, PrintToPdfIsNotBlankAndPrintAsksInThePrintDialog) {
  FillCv();
  DrawPlot(st);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
  QString error;
  ASSERT_TRUE(PrintImageToPdf(platform.Image().Image(), pdf, &error)) << error.toStdString();
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_TRUE(bytes.contains("/Subtype /Image"));
  // The plot image is in it: far more than an empty page's few hundred bytes.
  EXPECT_GT(bytes.size(), 5000);

  // A file that cannot be written is refused with its reason.
  EXPECT_FALSE(
      PrintImageToPdf(platform.Image().Image(), dir.filePath(QStringLiteral("no/such/dir/p.pdf")), &error));
  EXPECT_FALSE(error.isEmpty());

  // Print opens the print dialog; without a printer it offers a PDF file.
  const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
  int asked = 0;
  window->printDialog = [&](QPrinter& printer) {
    ++asked;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
      EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    return asked == 1;  // printed the first time, cancelled the second
  };
  window->MenuAction("mnuPrint")->trigger();
  EXPECT_TRUE(messages.empty()) << messages.front();
  QFile out(printed);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const QByteArray printedBytes = out.readAll();
  EXPECT_TRUE(printedBytes.startsWith("%PDF"));
  EXPECT_FALSE(printedBytes.contains("/Subtype /Image"));  // lines and text, not a picture of them
  EXPECT_GT(printedBytes.size(), 2000);
  out.close();
  QFile::remove(printed);
  window->MenuAction("mnuPrint")->trigger();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(QFile::exists(printed));
  EXPECT_TRUE(messages.empty());

  // A file the printer cannot open says so.
  window->printDialog = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("no/such/dir/p.pdf")));
    return true;
  };
  window->MenuAction("mnuPrint")->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be printed into the file"), std::string::npos) << messages[0];
}

TEST_F(MainWindowTest, ResizingThePlotWindowRedrawsAtTheNewSize) {
  FillCv();
  DrawPlot(st);
  Process(100);
  auto* child = static_cast<QMdiSubWindow*>(window->FormWindow("FormPlot"));
  child->resize(500, 360);
  Process(200);
  const QImage& image = platform.Image().Image();
  EXPECT_EQ(image.deviceIndependentSize().toSize(), window->Plot()->size());
  EXPECT_GT(InkShare(image), 0.005);
  // The frame spans the new width: its top and bottom, the longest solid
  // runs, reach from 1/12 to 11/12 of it (the window runs from 1.2 XMin to
  // 1.2 XMax).
  int bestStart = 0, bestLen = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0, run = 0; x < image.width(); ++x) {
      run = (image.pixel(x, y) & 0xFFFFFF) == 0 ? run + 1 : 0;
      if (run > bestLen) {
        bestLen = run;
        bestStart = x - run + 1;
      }
    }
  EXPECT_NEAR(bestStart, image.width() / 12.0, 3);
  EXPECT_NEAR(bestStart + bestLen - 1, image.width() * 11 / 12.0, 3);
  EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, ResultsWindowPrintsLinesInFixedPitchZones) {
  platform.ResultLine("Number of data point =       121");
  platform.ResultLine("");
  platform.ResultLine("Ep =           .25           -.1");
  ResultView* results = window->Results();
  EXPECT_EQ(results->toPlainText(),
            QStringLiteral("Number of data point =       121\n\nEp =           .25           -.1"));
  EXPECT_TRUE(results->isReadOnly());
  EXPECT_TRUE(results->textInteractionFlags() & Qt::TextSelectableByMouse);
  // Zones line up: every character a results line can hold is as wide as
  // every other, so a zone of 14 characters is as wide as 14 zeros whatever
  // it holds. (Measured, not taken from the font's fixed-pitch flag, which
  // some monospace fonts do not set.)
  const QFontMetrics fm(results->font());
  const int width = fm.horizontalAdvance(QLatin1Char('0'));
  ASSERT_GT(width, 0);
  for (char c = ' '; c <= '~'; ++c)
    EXPECT_EQ(fm.horizontalAdvance(QLatin1Char(c)), width) << "character '" << c << "'";
  const int zoneWidth = fm.horizontalAdvance(QString(14, QLatin1Char('0')));
  for (const char* zone : {"Ep =          ", "iiiiiiiiiiiiii", "WWWWWWWWWWWWWW", " 1.25E+20     "})
    EXPECT_EQ(fm.horizontalAdvance(QString::fromLatin1(zone)), zoneWidth) << zone;
  // Only the clear empties it; the next line goes to the top.
  platform.ClearResults();
  platform.ResultLine("Curve Number is  2");
  EXPECT_EQ(results->toPlainText(), QStringLiteral("Curve Number is  2"));
}

TEST_F(MainWindowTest, OptionsDialogIsBoundBothWaysToTheModel) {
  FillCv();
  EnableDataMenus(st);
  window->SyncFromModel();
  window->MenuAction("mnuOption")->trigger();
  auto* dialog = qobject_cast<QDialog*>(window->FormWindow("formOption"));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Option"));

  // Unticking "Y auto" runs its handler: the typed limits appear.
  auto* yAuto = dialog->findChild<QCheckBox*>(QStringLiteral("Yauto"));
  auto* yMin = dialog->findChild<QLineEdit*>(QStringLiteral("YminText"));
  ASSERT_TRUE(yAuto && yMin);
  EXPECT_FALSE(yMin->isVisible());
  yAuto->click();
  EXPECT_EQ(st.forms.At("formOption", "Yauto").value, 0);
  EXPECT_TRUE(st.forms.At("formOption", "YminText").visible);
  EXPECT_TRUE(yMin->isVisible());

  // Typing writes the model.
  Type(yMin, QStringLiteral("-4e-5"));
  EXPECT_EQ(st.forms.At("formOption", "YminText").text, "-4e-5");
  // A change the program makes shows.
  SetText(st.forms, st.forms.At("formOption", "YmaxText"), "5e-5");
  window->SyncFromModel();
  EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("YmaxText"))->text(), QStringLiteral("5e-5"));

  // Picking dots for curve 1 keeps the group exclusive on screen.
  auto* dots = dialog->findChild<QRadioButton*>(QStringLiteral("linestyle1(0)"));
  auto* boxes = dialog->findChild<QRadioButton*>(QStringLiteral("linestyle2(0)"));
  ASSERT_TRUE(dots && boxes);
  EXPECT_TRUE(boxes->isChecked());
  dots->click();
  EXPECT_TRUE(dots->isChecked());
  EXPECT_FALSE(boxes->isChecked());
  EXPECT_EQ(st.forms.At("formOption", "linestyle2(0)").value, 0);
  // Clicking the selected option again keeps it selected.
  dots->click();
  EXPECT_TRUE(dots->isChecked());

  auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("ComboY"));
  ASSERT_TRUE(combo);
  EXPECT_EQ(combo->currentText(), QStringLiteral("current I"));

  // OK applies, hides the dialog and plots with the typed limits and dots.
  dialog->findChild<QPushButton*>(QStringLiteral("OK"))->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(st.forms.FindForm("formOption")->visible);
  EXPECT_EQ(st.plot.LineStyle(1), 1.0);
  EXPECT_EQ(st.plot.YMin, -4e-5);
  EXPECT_EQ(st.plot.YMax, 5e-5);
  EXPECT_TRUE(window->FormWindow("FormPlot")->isVisible());
}

TEST_F(MainWindowTest, TechniqueDialogWritesTheModel) {
  window->MenuAction("mnuTech")->trigger();
  QWidget* dialog = window->FormWindow("FormTech");
  ASSERT_TRUE(dialog && dialog->isVisible());
  auto* cv = dialog->findChild<QRadioButton*>(QStringLiteral("optTech(1)"));
  auto* sw = dialog->findChild<QRadioButton*>(QStringLiteral("optTech(5)"));
  ASSERT_TRUE(cv && sw);
  EXPECT_TRUE(cv->isChecked());
  sw->click();
  EXPECT_EQ(st.forms.At("FormTech", "optTech(5)").value, 1);
  EXPECT_FALSE(cv->isChecked());
}

TEST_F(MainWindowTest, ExitEndsAtOnceWithoutQuestions) {
  window->MenuAction("mnuTech")->trigger();
  window->MenuAction("mnuExit")->trigger();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->FormWindow("FormTech")->isVisible());
  EXPECT_TRUE(messages.empty());
}

// Curves not saved in a session: closing asks first, and No keeps the
// program; after Save Session it closes without a question.
TEST_F(MainWindowTest, QuittingWithUnsavedCurvesAsksFirst) {
  window->MenuAction("mnuSimulate")->trigger();
  questionAnswer = false;
  window->MenuAction("mnuExit")->trigger();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("will be lost"), std::string::npos);
  EXPECT_TRUE(window->isVisible());
  QTemporaryDir dir;
  fileAnswers.push_back(dir.filePath(QStringLiteral("s.json")).toStdString());
  window->MenuAction("mnuSaveSession")->trigger();
  window->close();
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_FALSE(window->isVisible());
}

TEST(QtFileFilter, SystemFiltersBecomeQtNameFilters) {
  EXPECT_EQ(QtFileFilter("csv|*.csv|all|*.*"), QStringLiteral("csv (*.csv);;all (*)"));
  EXPECT_EQ(QtFileFilter("parameter (*.par)|*.par|all|*.*"), QStringLiteral("parameter (*.par);;all (*)"));
  EXPECT_EQ(QtFileFilter("text|*.txt;*.dat"), QStringLiteral("text (*.txt *.dat)"));
  EXPECT_EQ(QtFileFilter(""), QStringLiteral("all (*)"));
}

// Screenshots of the main window, the dialogs and a fit report. Every image
// must come out whole; they are kept for a person to look at when asked:
// ZORVAN_SCREENSHOT_DIR=/tmp/shots test_qt --gtest_filter=*Screenshot*
TEST_F(MainWindowTest, Screenshot) {
  QTemporaryDir scratch;
  const char* asked = std::getenv("ZORVAN_SCREENSHOT_DIR");
  const QString dir = asked != nullptr ? QString::fromUtf8(asked) : scratch.path();
  QDir().mkpath(dir);
  std::vector<QString> files;
  auto saved = [&files](const QImage& image, const QString& path) {
    files.push_back(path);
    return image.save(path);
  };
  QApplication::setWindowIcon(AppIcon());
  SetText(st.forms, st.forms.At("FormExpr", "Estart"), "0.3");
  SetListIndex(st.forms, st.forms.At("FormExpr", "ComboScan"), 1);
  window->MenuAction("mnuSimulate")->trigger();
  window->RunMenu("mnuNextCurve");
  Process(200);
  saved(window->grab().toImage(), dir + QStringLiteral("/main_window.png"));
  saved(platform.Image().Image(), dir + QStringLiteral("/plot.png"));
  window->RunMenu("mnuOption");
  Process(100);
  saved(window->FormWindow("formOption")->grab().toImage(), dir + QStringLiteral("/options.png"));
  for (const char* item : {"mnuTech", "mnuMechamism", "mnuExperimental"}) window->RunMenu(item);
  Process(100);
  for (const char* form : {"FormTech", "FormMech", "FormExpr"})
    saved(window->FormWindow(form)->grab().toImage(),
          dir + QLatin1Char('/') + QString::fromUtf8(form) + QStringLiteral(".png"));
  window->RunMenu("mnuAbout");
  Process(100);
  saved(window->FormWindow("FormAbout")->grab().toImage(), dir + QStringLiteral("/about.png"));

  // An Auto Fit of E°′, ks and α on a noisy quasi-reversible cycle, its
  // report and the residual curve.
  auto type = [this](const char* name, const char* text) {
    SetText(st.forms, st.forms.At("FormExpr", name), text);
  };
  auto tick = [this](int slot, int on) {
    SetValue(st.forms, st.forms.At("FormExpr", Indexed("CheckFitted", slot)), on);
  };
  type("ks(1)", "0.005");
  type("alph(1)", "0.45");
  type("Eze(1)", "0.05");
  type("Noise", "1");
  window->RunMenu("mnuSimulate");
  type("ks(1)", "0.01");
  type("alph(1)", "0.5");
  type("Eze(1)", "0");
  tick(1, 0);
  for (int slot : {5, 8, 11}) tick(slot, 1);
  window->RunMenu("mnuAutoFit");
  window->RunMenu("mnuResiduals");
  Process(200);
  saved(window->FormWindow("FormResult")->grab().toImage(), dir + QStringLiteral("/fit_report.png"));
  saved(window->grab().toImage(), dir + QStringLiteral("/fit_residuals.png"));
  for (const QString& file : files) {
    const QImage image(file);
    EXPECT_FALSE(image.isNull()) << file.toStdString();
    EXPECT_GT(image.width(), 100) << file.toStdString();
    EXPECT_GT(image.height(), 100) << file.toStdString();
  }
}

}  // namespace
}  // namespace zorvan::testing
