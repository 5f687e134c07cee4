// Start-up: the application object (without the command line), the main
// window, the About window hidden, then the event loop until the main
// window is closed.
#include <QApplication>
#include <QMessageBox>

#include <string>

#include "Application.h"
#include "ApplicationTitle.h"
#include "FailureText.h"
#include "GoCommand.h"
#include "Main.h"
#include "ProcessStart.h"

int main(int argc, char** argv) {
  if (!corvalen::PrepareProcess()) return 1;
  if (const int status = corvalen::AnswerCommandLine(argc, argv); status >= 0) return status;
  const auto application = corvalen::MakeApplication();
  // Nothing may end the program by terminate: what leaves it is told in a
  // message box.
  return corvalen::RunGuarded(
      [] {
        corvalen::SetApplicationIcon();
        corvalen::CreateForms();
        corvalen::frmMain->show();
        // Asked for, not left to the window manager: without one (a bare X
        // server) the main window would never be activated, nor the About
        // window shown.
        corvalen::frmMain->activateWindow();
        const int status = QApplication::exec();
        corvalen::DestroyForms();
        return status;
      },
      [](const std::string& text) {
        QMessageBox::critical(nullptr, corvalen::ApplicationTitle(),
                              QString::fromLocal8Bit(corvalen::FailureText(text)));
      });
}
