// The Qt tests' entry point: one QApplication for every test, on the
// offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <cstdio>

namespace {

// The offscreen platform says it cannot do window-manager things (raise, size
// hints); those notes are not test output.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
  std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "Qt warning: " : "",
               message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietHandler);
  // The tests never need a screen (test discovery at build time runs them
  // without one either).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Settings (the recent sessions) go into a test folder, not the user's,
  // one for each test process (CTest runs them side by side).
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setApplicationName(QStringLiteral("test_qt-%1").arg(QCoreApplication::applicationPid()));
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
  return status;
}
