// Window tests run without a display: the offscreen platform, and one application object for the
// whole test program.
#include <QApplication>

#include <cstdlib>

namespace {

struct OffscreenApp {
  OffscreenApp() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ui_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  QApplication* app;
};

OffscreenApp offscreenApp;

}  // namespace
