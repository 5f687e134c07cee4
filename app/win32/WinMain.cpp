// Start-up of the Windows program: the application window, the main window,
// the About window hidden, then the message loop until the main window is
// closed.
#include <windows.h>

#include <string>

#include "Application.h"
#include "ProcessStart.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  // Nothing may end the program by terminate: what leaves it is told in a
  // message box.
  return corvalen::RunGuarded(
      [] {
        corvalen::win32::InitializeApplication();
        corvalen::win32::CreateForms();
        corvalen::win32::ShowMainForm();
        const int status = corvalen::win32::RunMessageLoop();
        corvalen::win32::DestroyForms();
        return status;
      },
      [](const std::string& text) { corvalen::win32::ShowFailure(nullptr, text); });
}
