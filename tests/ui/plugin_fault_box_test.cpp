// The window's side of a plug-in that was turned off: a report from any thread (the decode
// thread, the visualization plug-in's) shows one message box with its text, caption "Error" and a
// warning icon, from the event loop, never inside the caller (which may hold the host's lock).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include <string>
#include <thread>

#include "tests/ui/next_modal.h"
#include "ui/main/plugin_front_end_qt.h"

namespace plovex {
namespace {

TEST(PluginFaultBox, AReportFromAnyThreadShowsOneBoxWithItsText) {
  const std::string text =
      "The plug-in /x/dsp_a.so made a bad memory access (SIGSEGV) in its sample hook. It is "
      "turned off.";
  for (bool uiThread : {false, true}) {
    int shown = 0;
    QString seenText, seenTitle;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    if (uiThread) {
      TheWindowPluginFrontEnd().ReportFault(text);
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "not shown inside the caller";
    } else {
      std::thread reporter([&] { TheWindowPluginFrontEnd().ReportFault(text); });
      reporter.join();
    }
    OnModal([&](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ++shown;
      if (box) {
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
      }
      d->accept();
    });
    QElapsedTimer waited;
    waited.start();
    while (shown == 0 && waited.elapsed() < 30000) QApplication::processEvents();
    // A little longer: no second box follows.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 200) QApplication::processEvents();
    EXPECT_EQ(shown, 1) << uiThread;
    EXPECT_EQ(seenText.toStdString(), text);
    EXPECT_EQ(seenTitle.toStdString(), "Error");
    EXPECT_EQ(seenIcon, QMessageBox::Warning);
  }
}

}  // namespace
}  // namespace plovex
