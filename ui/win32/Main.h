// The working window: seven settings fields, the Go command and its progress.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <string>

#include "File.h"
#include "ProgressThrottle.h"

namespace corvalen::win32 {

// True from the start of the program to the main window's first activation;
// it keeps the About window to one showing per start.
extern bool FirstActivation;

class TfrmMain {
 public:
  explicit TfrmMain(FileSystem& files = DefaultFileSystem());
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;
  ~TfrmMain();

  HWND Handle() const { return handle_; }

  // The Go command: checks the settings, opens the files, runs, puts
  // everything back. Nothing thrown inside leaves it.
  void btGoClick();

  // Shows the progress text at once and lets the windows repaint; takes no
  // input, so the run stays the only thing going on.
  void ShowProgress(const std::string& text);

  // Shows the About window the first time only.
  void FormActivate();

  // The keys the window takes before the control with the focus: Enter on
  // Go (plain Enter only starts a run), and the dialog keys (Tab between the
  // fields). True when taken.
  bool PreTranslate(MSG& message);

  // A field's hint, kept with it and never shown; nullptr when it has none.
  const char* Hint(HWND control) const;

  HWND btGo{}, Panel1{}, lbInputFile{}, edInputFile{}, lbOutput{}, edOutputFile{}, Panel2{}, lbInsert{},
      edInsert{}, edUpdate{}, lbUpdate{}, edDELETE{}, lbDelete{}, lbPosition{}, edPosition{}, lbSeparator{},
      edSeparator{}, lbPercent{};

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's place, or as near to it as keeps it on its screen.
  void PlaceOnScreen();
  void ShowError(const char* message);
  void HandlePaintMessages();
  void DropHeldInput();
  void FilesDropped(HDROP drop);

  class GoOutcomes;

  FileSystem& files_;
  HWND handle_ = nullptr;
  HWND focus_ = nullptr;  // the control to give the focus back to on activation
  bool running_ = false;
  bool closeAsked_ = false;
  // What lbPercent shows; paint messages are handled at each change of it
  // and at least this often, not after each of the millions of statements
  // of a run.
  ProgressThrottle progress_{std::chrono::milliseconds(100)};
};

// The main window of the program, once it exists.
extern TfrmMain* frmMain;

}  // namespace corvalen::win32
