// The application object of the Windows program: the hidden window that
// carries the title and the icon on the task bar, the screen cursor, the
// creation of the two windows, the message loop and the failure box.
#pragma once

#include <windows.h>

#include <string>

namespace corvalen::win32 {

// The application title, from this executable's file name by the engine's rule.
std::string ApplicationTitle();

// Creates the application window (once). The two windows are owned by it, so
// that it alone stands for the program on the task bar.
void InitializeApplication();
HWND ApplicationWindow();

// Creates frmMain, then frmAbout hidden; DestroyForms ends both.
void CreateForms();
void DestroyForms();

// Shows the main window; its first activation shows the About window.
void ShowMainForm();

// Takes the messages until the main window is closed; the exit status.
int RunMessageLoop();

// Hands one message to the window it is for, as the loop does.
void DispatchOne(MSG& message);

// The cursor shown over all of the application's windows while it is set
// (the hourglass of a run); nullptr gives each window its own again.
void SetScreenCursor(HCURSOR cursor);

// For WM_SETCURSOR: true when the screen cursor was shown.
bool ShowScreenCursor();

// A failure that reached the top, in a box owned by `owner` with the
// application title as its caption.
void ShowFailure(HWND owner, const std::string& text);

}  // namespace corvalen::win32
