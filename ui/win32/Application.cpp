#include "Application.h"

#include <commctrl.h>

#include "About.h"
#include "ApplicationTitle.h"
#include "FailureText.h"
#include "GoCommand.h"
#include "Main.h"
#include "WindowsText.h"

namespace corvalen::win32 {
namespace {

constexpr char kApplicationClass[] = "TApplication";
HWND applicationWindow = nullptr;
HCURSOR screenCursor = nullptr;

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      // Activated from the task bar: the window in front takes over.
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND popup = ::GetLastActivePopup(window);
        if (popup != window && ::IsWindowEnabled(popup)) ::SetActiveWindow(popup);
      }
      return 0;
    case WM_CLOSE:
      // Closing the task bar button closes the main window.
      if (frmMain != nullptr) ::PostMessageA(frmMain->Handle(), WM_CLOSE, 0, 0);
      return 0;
    default:
      return ::DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

std::string ApplicationTitle() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return corvalen::ApplicationTitle(path);
}

void InitializeApplication() {
  if (applicationWindow != nullptr) return;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSA c{};
  c.lpfnWndProc = ApplicationProc;
  c.hInstance = instance;
  c.hIcon = ::LoadIconA(instance, "MAINICON");
  c.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  c.lpszClassName = kApplicationClass;
  ::RegisterClassA(&c);
  // No size, so never seen; shown, so that it has the task bar button.
  applicationWindow = ::CreateWindowExA(0, kApplicationClass, ApplicationTitle().c_str(),
                                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                        ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2,
                                        0, 0, nullptr, nullptr, instance, nullptr);
}

HWND ApplicationWindow() { return applicationWindow; }

void CreateForms() {
  InitializeApplication();
  frmMain = new TfrmMain();
  frmAbout = new TfrmAbout(frmMain->Handle());
}

void DestroyForms() {
  delete frmAbout;
  frmAbout = nullptr;
  delete frmMain;
  frmMain = nullptr;
}

void ShowMainForm() {
  ::ShowWindow(applicationWindow, SW_SHOWNA);
  ::ShowWindow(frmMain->Handle(), SW_SHOW);
}

void DispatchOne(MSG& message) {
  if (frmMain != nullptr && frmMain->PreTranslate(message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

int RunMessageLoop() {
  MSG message;
  // Wide messages: a character typed into a file name's field is not
  // narrowed to the ANSI code page on its way.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) DispatchOne(message);
  return static_cast<int>(message.wParam);
}

void SetScreenCursor(HCURSOR cursor) {
  screenCursor = cursor;
  ::SetCursor(cursor != nullptr ? cursor : ::LoadCursorA(nullptr, IDC_ARROW));
}

bool ShowScreenCursor() {
  if (screenCursor == nullptr) return false;
  ::SetCursor(screenCursor);
  return true;
}

void ShowFailure(HWND owner, const std::string& text) {
  // The text is UTF-8 (file names as typed); the title is the ANSI code page's.
  ::MessageBoxW(owner, WideFromUtf8(FailureText(text)).c_str(), WideFromAnsi(ApplicationTitle()).c_str(),
                MB_OK | MB_ICONSTOP);
}

}  // namespace corvalen::win32
