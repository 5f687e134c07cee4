/*
 * Builds the About window directly on the Win32 API and shows it modally with a message loop of
 * its own. The constructor creates the hidden window, its controls and the logo from AboutLayout,
 * and stores the object's address in the window's user data. WindowProc reads that address back
 * and hands each message to Handle. ShowModal pumps messages until WM_CLOSE sets closed_, then
 * hides the window, which lives on until the destructor.
 */
#include "About.h"

#include <algorithm>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "Layouts.h"

namespace corvalen::win32 {

TfrmAbout* frmAbout = nullptr;

namespace {

constexpr char kAboutClass[] = "TfrmAbout";

void RegisterAboutClass() {
  // The static initialiser runs once per process, so further windows reuse the class instead of
  // registering it again.
  static const bool registered = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;  // replaced per window once it exists
    c.hInstance = ::GetModuleHandleA(nullptr);
    c.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    c.lpszClassName = kAboutClass;
    return ::RegisterClassA(&c) != 0;
  }();
  (void)registered;
}

}  // namespace

TfrmAbout::TfrmAbout(HWND owner) {
  RegisterAboutClass();
  const Layout& layout = AboutLayout();
  // Created with no size, as SetClientSize sets it below. Messages sent during creation reach
  // DefWindowProcA; the object's address is stored before WindowProc is installed, so that
  // WindowProc can find it.
  handle_ = ::CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, kAboutClass, layout.Caption,
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS, 0, 0, 0, 0, owner, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
  ::SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TfrmAbout::WindowProc));
  SetClientSize(handle_, layout);

  KeepMoveAndClose(handle_);

  const std::vector<HWND> c = CreateComponents(handle_, layout);
  namespace a = AboutIndex;
  Image1 = c[a::Image1], Label1 = c[a::Label1], Label2 = c[a::Label2], Label3 = c[a::Label3];
  Label4 = c[a::Label4];
  logo_ = static_cast<HBITMAP>(::LoadImageA(::GetModuleHandleA(nullptr), "LOGO", IMAGE_BITMAP, 0, 0, 0));
}

TfrmAbout::~TfrmAbout() {
  // Windows destroys owned windows along with their owner, so the handle may already be gone here.
  if (::IsWindow(handle_)) {
    ::SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    ::DestroyWindow(handle_);
  }
  // The bitmap belongs to this object, not to the window, and goes after it so that no drawing can
  // still need it.
  if (logo_ != nullptr) ::DeleteObject(logo_);
}

LRESULT CALLBACK TfrmAbout::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TfrmAbout*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  // Null once the destructor has cleared the user data: messages sent by DestroyWindow then bypass
  // the half-destroyed object.
  if (self == nullptr) return ::DefWindowProcA(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT TfrmAbout::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
      // The labels take the window's white.
      ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.hwndItem != Image1) break;
      DrawLogo(item);
      return TRUE;
    }
    case WM_SETCURSOR:
      if (ShowScreenCursor()) return TRUE;
      break;
    case WM_CLOSE:
      // The close box, the system menu and Alt+F4 end the modal display.
      closed_ = true;
      // Not passed on, because DefWindowProcA would destroy the window and it could not be shown
      // again.
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(handle_, message, wParam, lParam);
}

void TfrmAbout::DrawLogo(const DRAWITEMSTRUCT& item) const {
  const RECT& box = item.rcItem;
  ::FillRect(item.hDC, &box, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  BITMAP size{};
  // Without a logo the box simply stays white.
  if (logo_ == nullptr || ::GetObjectA(logo_, sizeof size, &size) == 0) return;
  // At most the image's size in the layout, however large its box has grown
  // with the font: the picture's bottom row, which that size leaves out, is
  // never shown.
  const Component& image = AboutLayout().Components[AboutIndex::Image1];
  const int width = std::min({static_cast<int>(size.bmWidth), image.Width, static_cast<int>(box.right - box.left)});
  const int height =
      std::min({static_cast<int>(size.bmHeight), image.Height, static_cast<int>(box.bottom - box.top)});
  HDC picture = ::CreateCompatibleDC(item.hDC);
  // The old object is kept to be selected back before the DC is deleted, which leaves logo_ free
  // for the next drawing.
  HGDIOBJ old = ::SelectObject(picture, logo_);
  ::BitBlt(item.hDC, box.left, box.top, width, height, picture, 0, 0, SRCCOPY);
  ::SelectObject(picture, old);
  ::DeleteDC(picture);
}

void TfrmAbout::ShowModal() {
  RECT frame;
  ::GetWindowRect(handle_, &frame);
  // Centred by the outer frame on the primary screen: a frame 300 wide on a screen of 1920 starts
  // at 810.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(handle_, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  HWND owner = ::GetWindow(handle_, GW_OWNER);
  // Reset on each showing, else the loop would end at once the second time.
  closed_ = false;
  ::EnableWindow(owner, FALSE);
  ::ShowWindow(handle_, SW_SHOW);
  MSG message;
  while (!closed_) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and has then taken it off the queue; its exit code is in
    // wParam.
    if (got <= 0) {
      // The program is ending: the loop outside must see it too.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchOne(message);
  }
  // Enabled before hidden, so that the activation goes back to the owner.
  ::EnableWindow(owner, TRUE);
  ::ShowWindow(handle_, SW_HIDE);
}

}  // namespace corvalen::win32
