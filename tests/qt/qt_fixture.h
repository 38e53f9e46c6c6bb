// A fresh state, the Qt platform with its message boxes and file dialogs
// recorded instead of shown, and the real main window.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/state.h"
#include "qt/import_preview.h"
#include "qt/main_window.h"
#include "qt/qt_platform.h"

namespace zorvan::testing {

class QtFixture : public ::testing::Test {
 protected:
  QtPlatform platform;
  State st{platform};
  std::unique_ptr<MainWindow> window;
  std::vector<std::string> messages;
  std::deque<std::optional<std::string>> fileAnswers;
  std::vector<QString> fileFilters;
  // Answers the import preview; without one the preview is accepted as shown.
  std::function<bool(ImportPreview&)> previewAnswer;
  int previews = 0;
  // The yes/no questions asked, and the answer given to each.
  std::vector<std::string> questions;
  bool questionAnswer = true;

  void SetUp() override {
    platform.messageSink = [this](const std::string& m) { messages.push_back(m); };
    platform.fileSink = [this](bool, const QString& filter) -> std::optional<std::string> {
      fileFilters.push_back(filter);
      if (fileAnswers.empty()) return std::nullopt;
      auto a = fileAnswers.front();
      fileAnswers.pop_front();
      return a;
    };
    platform.questionSink = [this](const std::string& q) {
      questions.push_back(q);
      return questionAnswer;
    };
    platform.previewSink = [this](ImportPreview& p) {
      ++previews;
      return previewAnswer ? previewAnswer(p) : true;
    };
    InitState(st);
    // No recent sessions left over from another test.
    QFile::remove(MainWindow::SettingsFile());
    window = std::make_unique<MainWindow>(st, platform);
    window->show();
    Process(0);
  }
  void TearDown() override { window.reset(); }

  // Runs the event loop for at least ms milliseconds.
  static void Process(int ms) {
    QElapsedTimer t;
    t.start();
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
  }

  // A hand-made cyclic voltammogram in curve slot 1: 0.3 V -> -0.3 V -> 0.3 V.
  void FillCv() {
    const int n = 121;
    for (int i = 1; i <= n; ++i) {
      double e = i <= 61 ? 0.3 - 0.01 * (i - 1) : -0.3 + 0.01 * (i - 61);
      st.cs.EData(i) = e;
      st.cs.IData(i, 1) = i <= 61 ? 2.3e-5 * std::exp(-std::pow((e + 0.05) / 0.05, 2))
                                  : -1.7e-5 * std::exp(-std::pow((e - 0.05) / 0.05, 2));
    }
    st.ps.NData = n;
    st.ps.FirstIndex = 1;
    st.ps.LastIndex = n;
    st.cs.CurveCount = 1;
  }

  // Types text into a line edit as a user does, replacing what it holds.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(edit, &release);
    }
  }

  // Share of pixels that are not white.
  static double InkShare(const QImage& image) {
    if (image.isNull()) return 0.0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    long ink = 0;
    for (int y = 0; y < rgb.height(); ++y)
      for (int x = 0; x < rgb.width(); ++x)
        if ((rgb.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++ink;
    return static_cast<double>(ink) / (static_cast<double>(rgb.width()) * rgb.height());
  }
};

}  // namespace zorvan::testing
