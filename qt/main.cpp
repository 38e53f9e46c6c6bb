// zorvan: the desktop application. One state, the Qt platform, the main
// window; everything else starts from the main window's menu.
#include <QApplication>

#include "app/app_state.h"
#include "app/state.h"
#include "qt/app_icon.h"
#include "qt/main_window.h"
#include "qt/qt_platform.h"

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
