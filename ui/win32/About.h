// The About window, shown once at start-up.
#pragma once

#include <windows.h>

namespace corvalen::win32 {

class TfrmAbout {
 public:
  // Created hidden, owned by `owner` so that it stays in front of it.
  explicit TfrmAbout(HWND owner);
  TfrmAbout(const TfrmAbout&) = delete;
  TfrmAbout& operator=(const TfrmAbout&) = delete;
  ~TfrmAbout();

  HWND Handle() const { return handle_; }

  // Shows the window centred on the screen and returns when the user has
  // closed it; the owner takes no input meanwhile.
  void ShowModal();

  HWND Image1{}, Label1{}, Label2{}, Label3{}, Label4{};

  // The logo's bitmap, which lives as long as this window.
  HBITMAP Logo() const { return logo_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  // The logo unscaled from the image's top left corner, cut to the image's
  // size at 96 pixels per inch; the rest of a larger box stays white.
  void DrawLogo(const DRAWITEMSTRUCT& item) const;

  HWND handle_ = nullptr;
  HBITMAP logo_ = nullptr;  // owned: freed with the window
  bool closed_ = false;
};

// The About window of the program, once it exists.
extern TfrmAbout* frmAbout;

}  // namespace corvalen::win32
