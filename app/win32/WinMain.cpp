// Start-up of the Windows program: the application window, the main window,
// the About window hidden, then the message loop until the main window is
// closed.
#include <windows.h>

#include "Application.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
  corvalen::win32::InitializeApplication();
  corvalen::win32::CreateForms();
  corvalen::win32::ShowMainForm();
  const int status = corvalen::win32::RunMessageLoop();
  corvalen::win32::DestroyForms();
  return status;
}
