// zorvan: the desktop application. One state, the Qt platform, the main
// window; everything else starts from the main window's menu.
#include <QApplication>

#include "params/state.h"
#include "ui/app_state.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zorvan"));
  QApplication::setApplicationVersion(QStringLiteral("3.2"));
  QApplication::setDesktopFileName(QStringLiteral("zorvan"));
  QApplication::setWindowIcon(zorvan::AppIcon());

  zorvan::QtPlatform platform;
  zorvan::State st(platform);
  zorvan::InitState(st);
  zorvan::MainWindow window(st, platform);
  window.show();
  return app.exec();
}
