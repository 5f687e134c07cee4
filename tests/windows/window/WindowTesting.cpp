/*
 * Drives windows from a test on the test's own thread: it feeds keyboard input to the system, runs
 * the message loop, answers message boxes and reads back text, rectangles and pixels. The waiting
 * functions rest on PumpUntil, which empties the queue before it checks its condition. A box's
 * modal loop runs inside that dispatching, so a thread timer looks for boxes and a message hook
 * watches for key releases from within it. Timer and hook callbacks get no object of their own and
 * share state through the file's variables.
 */
#include "WindowTesting.h"

#include <gtest/gtest.h>

#include "Application.h"

namespace corvalen::testing {
namespace {

// The instance that Tick forwards to, as a timer procedure receives no user pointer. There is one
// slot, so only one BoxAnswerer may live at a time.
BoxAnswerer* answerer = nullptr;

// The key whose release Press waits for, and whether this thread has taken
// that release from its queue yet, in its own loop or in a modal one.
WORD awaitedKey = 0;
bool awaitedKeyReleased = false;

// Runs for messages taken by a modal loop too, which PumpUntil's own loop would not see. Only
// PM_REMOVE counts, since a message merely peeked at is still in the queue.
LRESULT CALLBACK WatchKeys(int code, WPARAM removed, LPARAM message) {
  const MSG& m = *reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) &&
      m.wParam == awaitedKey)
    awaitedKeyReleased = true;
  return ::CallNextHookEx(nullptr, code, removed, message);
}

// #32770 is the system's class for dialog boxes. Returning FALSE ends the enumeration at the first
// match.
BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  if (::IsWindowVisible(window) && ClassOf(window) == "#32770") {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK LookAtChild(HWND child, LPARAM seen) {
  auto& box = *reinterpret_cast<SeenBox*>(seen);
  const std::string kind = ClassOf(child);
  if (kind == "Button" || kind == "BUTTON") ++box.Buttons;
  // The static control's type is a value in the low style bits, not a flag, so it is masked out
  // and compared whole.
  if ((kind == "Static" || kind == "STATIC") && (::GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
    box.Icon = reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0));
  return TRUE;
}

}  // namespace

// With no window, SetTimer picks the id itself; the returned one must be kept for KillTimer.
BoxAnswerer::BoxAnswerer(std::function<void(const SeenBox&)> whileShown)
    : whileShown_(std::move(whileShown)), timer_(::SetTimer(nullptr, 0, 50, &BoxAnswerer::Tick)) {
  answerer = this;
}

BoxAnswerer::~BoxAnswerer() {
  ::KillTimer(nullptr, timer_);
  answerer = nullptr;
}

void CALLBACK BoxAnswerer::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (answerer != nullptr) answerer->Look();
}

void BoxAnswerer::Look() {
  HWND box = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return;
  SeenBox seen;
  seen.Caption = TextOf(box);
  seen.Text = TextOf(::GetDlgItem(box, 0xFFFF));
  HWND text = ::GetDlgItem(box, 0xFFFF);
  seen.WideText.assign(static_cast<std::size_t>(::GetWindowTextLengthW(text)) + 1, L'\0');
  seen.WideText.resize(static_cast<std::size_t>(
      ::GetWindowTextW(text, seen.WideText.data(), static_cast<int>(seen.WideText.size()))));
  seen.Owner = ::GetWindow(box, GW_OWNER);
  HWND ok = ::GetDlgItem(box, IDOK);
  seen.HasOk = ok != nullptr;
  ::EnumChildWindows(box, LookAtChild, reinterpret_cast<LPARAM>(&seen));
  // Recorded before the callback and the click, so both find the box already in Boxes.
  Boxes.push_back(seen);
  if (whileShown_) whileShown_(seen);
  if (ok != nullptr)
    ::SendMessageA(ok, BM_CLICK, 0, 0);
  else
    ::SendMessageA(box, WM_CLOSE, 0, 0);
}

// The time limit is checked only once the queue is empty, after `done`, so `done` is asked at
// least once. The unsigned difference survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is
// 32 ms.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;  // a main window destroyed by a test
      win32::DispatchOne(message);
    }
    if (done && done()) return true;
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// An empty `done` is never called, so the loop runs for the full time.
void Pump(DWORD ms) { PumpUntil({}, ms); }

void Press(WORD key, bool shift, bool alt, bool control) {
  std::vector<INPUT> inputs;
  const auto add = [&](WORD k, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = k;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(in);
  };
  // Modifiers go down before the key and come up in reverse. With Shift and Alt, Shift is released
  // last and is therefore the awaited key.
  if (shift) add(VK_SHIFT, false);
  if (alt) add(VK_MENU, false);
  if (control) add(VK_CONTROL, false);
  add(key, false);
  add(key, true);
  if (control) add(VK_CONTROL, true);
  if (alt) add(VK_MENU, true);
  if (shift) add(VK_SHIFT, true);
  // Done when the last key released has been taken and everything it
  // posted handled.
  awaitedKey = shift ? VK_SHIFT : alt ? VK_MENU : control ? VK_CONTROL : key;
  // Cleared before the input is sent, or a release from an earlier call would end the wait at
  // once.
  awaitedKeyReleased = false;
  const HHOOK hook = ::SetWindowsHookExA(WH_GETMESSAGE, WatchKeys, nullptr, ::GetCurrentThreadId());
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  const bool handled = PumpUntil([] { return awaitedKeyReleased; });
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
  if (!handled) ADD_FAILURE() << "key " << key << " was not delivered within 5 s";
}

void Type(const std::wstring& text) {
  std::vector<INPUT> inputs;
  // Each UTF-16 unit gets its own press and release, so a character outside the basic plane is
  // sent as two units.
  for (const wchar_t c : text)
    for (const DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wScan = c;
      in.ki.dwFlags = KEYEVENTF_UNICODE | up;
      inputs.push_back(in);
    }
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Pump(150);
}

std::string TextOf(HWND window) {
  // One extra place for the terminator, then cut to the count copied: "HH" needs 3 places and ends
  // with size 2.
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring WideTextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

RECT RectInParent(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

std::vector<std::uint32_t> Pixels(HDC source, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height asks for rows from the top; a positive one would give them from the bottom.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // A partial read counts as failure and gives an empty vector.
  if (::GetDIBits(source, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height)
    pixels.clear();
  // The top byte carries no colour, so it is cleared to let pixels be compared as whole numbers.
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

}  // namespace corvalen::testing
