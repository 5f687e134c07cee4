// What the tests of the Windows window share: a user who answers message
// boxes, the message loop run for a while, and keys typed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvalen::testing {

struct SeenBox {
  std::string Caption;
  std::string Text;
  std::wstring WideText;  // the text as UTF-16, whatever the code page
  HICON Icon = nullptr;
  int Buttons = 0;  // how many buttons it has
  bool HasOk = false;
  HWND Owner = nullptr;
};

// Answers every message box of this thread that comes up while it lives, as
// a user would: it looks, calls `whileShown`, then presses OK. Timers run in
// the boxes' own modal loops, so the box is seen from inside.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::function<void(const SeenBox&)> whileShown = {});
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  ~BoxAnswerer();

  std::vector<SeenBox> Boxes;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Look();

  std::function<void(const SeenBox&)> whileShown_;
  UINT_PTR timer_;
};

// Runs the program's message loop for `ms` milliseconds, or until `done`.
void Pump(DWORD ms);
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// Types a key (with Shift, Alt or Ctrl held when asked) to the window in
// front and lets the loop handle it.
void Press(WORD key, bool shift = false, bool alt = false, bool control = false);

// Types the characters as the keyboard gives characters of any script
// (KEYEVENTF_UNICODE) to the window with the focus, and lets the loop
// handle them.
void Type(const std::wstring& text);

// The text of a window, and its rectangle in its parent's client area.
std::string TextOf(HWND window);
RECT RectInParent(HWND window);

// The text of a window as UTF-16, whatever the code page.
std::wstring WideTextOf(HWND window);

// The class name of a window.
std::string ClassOf(HWND window);

// The pixels of `bitmap` (selected into no device context) as 0x00RRGGBB,
// rows from the top; empty when they cannot be read.
std::vector<std::uint32_t> Pixels(HDC source, HBITMAP bitmap, int width, int height);

}  // namespace corvalen::testing
