// plovex-screen-grab: saves a rectangle of the X display as a PNG file (for the README's
// screenshot, made on a virtual display by tools/screenshot.sh).
//
//   plovex-screen-grab X Y WIDTH HEIGHT OUTPUT.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: plovex-screen-grab X Y WIDTH HEIGHT OUTPUT.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "plovex-screen-grab: no screen\n");
    return 1;
  }
  QPixmap shot = screen->grabWindow(0, std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                    std::atoi(argv[4]));
  if (shot.isNull() || !shot.save(argv[5], "PNG")) {
    std::fprintf(stderr, "plovex-screen-grab: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
