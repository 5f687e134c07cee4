// The working window: seven settings fields, the Go command and its progress.
#pragma once

#include <QPoint>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <string>

#include "File.h"
#include "ProgressThrottle.h"
#include "ui_Main.h"

namespace corvalen {

// True from the start of the program to the end of the main window's first
// activation; it keeps the About window to one showing per start.
extern bool FirstActivation;

class TfrmMain : public QWidget, public Ui_TfrmMain {
  Q_OBJECT

 public:
  explicit TfrmMain(FileSystem& files = DefaultFileSystem(), QWidget* parent = nullptr);

  // The Go command: checks the settings, opens the files, runs, puts
  // everything back. Nothing thrown inside leaves it.
  void btGoClick();

  // Shows the progress text at once and lets the windows repaint; takes no
  // input, so the run stays the only thing going on.
  // `text`, shown `times` times in a row.
  void ShowProgress(const std::string& text, std::size_t times = 1);

  // Shows the About window the first time only.
  void FormActivate();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // The window's place, or as near to it as keeps it on its screen.
  void PlaceOnScreen();
  void ShowError(const char* message);
  void ShowFailure(const std::string& text);
  // A drag of files over the window or a field: one file is taken (the
  // drop fills the log's field), anything else is turned away. True when
  // it was a drag of files.
  bool TakeFileDrag(QDropEvent* e);

  class GoOutcomes;

  static constexpr QPoint kPlace{266, 115};

  FileSystem& files_;
  bool placedWithFrame_ = false;
  bool running_ = false;
  bool closeAsked_ = false;
  // What lbPercent shows, without asking Qt. The clock is looked at only
  // every so many repeats, since a look costs about as much as the rest of
  // the call.
  ProgressThrottle progress_{std::chrono::milliseconds(100), 32};
};

// The main window of the program, once it exists.
extern TfrmMain* frmMain;

}  // namespace corvalen
