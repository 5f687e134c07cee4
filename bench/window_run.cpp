// Runs the window's Go command once on a log, without a screen
// (QT_QPA_PLATFORM=offscreen), so that the benchmarks show what the progress
// display costs next to corvalen-extract.
//
//   corvalen-bench-window INPUT OUTPUT
//
// The window is shown, so every progress text really paints its label.
// Exit status 0 when the run ended without a message box, else 1.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <cstdio>

#include "Main.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: corvalen-bench-window INPUT OUTPUT\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  corvalen::TfrmMain window;
  window.show();
  QApplication::processEvents();
  window.edInputFile->setText(QString::fromLocal8Bit(argv[1]));
  window.edOutputFile->setText(QString::fromLocal8Bit(argv[2]));

  // A failed run shows a modal message box, whose own event loop runs this:
  // close it, and fail, instead of waiting for a user who is not there.
  bool failed = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&failed] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      failed = true;
      box->close();
    }
  });
  watch.start(50);

  window.btGoClick();
  return failed ? 1 : 0;
}
