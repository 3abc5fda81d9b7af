// The player's entry: the start-up in its order (app/startup_qt.h), with the window, or with
// "--console" or without a display the terminal front end.
#include "app/startup_qt.h"

int main(int argc, char** argv) {
  return plovex::PlovexMain(argc, argv);
}
