/*
 * Turns a layout table into child windows and paints the owner-drawn Go button. CreateComponents
 * walks the table once, sizing with Scaled and CaptionSize and placing with Top. The scale rests
 * on a chain of function statics: Scaled needs FontHeight, which measures the font that WindowFont
 * makes, so the first call fixes font and scale for the rest of the process. Painting comes later,
 * when a window hands its WM_DRAWITEM to DrawBitmapButton, whose glyph is likewise loaded only
 * once.
 */
#include "Controls.h"

#include <array>
#include <cstring>
#include <string>

#include "WindowsText.h"

namespace corvalen::win32 {
namespace {

constexpr char kPanelClass[] = "TPanel";
constexpr int kGlyphSide = 18;
constexpr int kGlyphSpacing = 4;

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

// Messages not handled here end in DefWindowProcA, including the WM_COMMAND of fields inside the
// panel, which is not passed up to the window. A control whose notifications the window needs must
// be its direct child, as Go is.
LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(panel, &paint);
    RECT r;
    ::GetClientRect(panel, &r);
    // Outer bevel lowered, inner raised.
    ::DrawEdge(dc, &r, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
    ::EndPaint(panel, &paint);
    return 0;
  }
  return ::DefWindowProcA(panel, message, wParam, lParam);
}

void RegisterPanelClass() {
  // The initialiser runs on the first call only; registering the same class name a second time
  // would fail.
  static const bool registered = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = PanelProc;
    c.hInstance = Instance();
    c.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    // Windows takes a system colour's index plus one here, as index 0 alone would read as no
    // brush.
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = kPanelClass;
    return ::RegisterClassA(&c) != 0;
  }();
  (void)registered;
}

// The glyph's pixels, read once: two images side by side, the bottom-left
// colour the background of both.
struct Glyph {
  // Row by row, each row spanning both images, so 36 pixels wide: At(1, 0, 2) reads 2 * 36 + 18 =
  // 90.
  std::array<COLORREF, 2 * kGlyphSide * kGlyphSide> Pixels{};
  COLORREF Background = 0;
  bool Loaded = false;
  COLORREF At(int image, int x, int y) const { return Pixels[y * 2 * kGlyphSide + image * kGlyphSide + x]; }
};

// A failed load is kept as well: Loaded stays false, there is no second attempt, and the button is
// drawn with its caption alone.
const Glyph& GoGlyph() {
  static const Glyph glyph = [] {
    Glyph g;
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(Instance(), "GOGLYPH", IMAGE_BITMAP, 0, 0, 0));
    if (bitmap == nullptr) return g;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    for (int y = 0; y < kGlyphSide; ++y)
      for (int x = 0; x < 2 * kGlyphSide; ++x) g.Pixels[y * 2 * kGlyphSide + x] = ::GetPixel(dc, x, y);
    // GetPixel counts rows from the top, so row 17 is the bottom one.
    g.Background = ::GetPixel(dc, 0, kGlyphSide - 1);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
    g.Loaded = true;
    return g;
  }();
  return glyph;
}

void DrawGlyph(HDC dc, int left, int top, bool disabled) {
  const Glyph& glyph = GoGlyph();
  if (!glyph.Loaded) return;
  for (int y = 0; y < kGlyphSide; ++y) {
    for (int x = 0; x < kGlyphSide; ++x) {
      COLORREF c = glyph.At(disabled ? 1 : 0, x, y);
      // Skipped pixels let the button face already painted underneath show through.
      if (c == glyph.Background) continue;
      // The disabled image's white and grey follow the system's colours.
      if (disabled && c == RGB(255, 255, 255)) c = ::GetSysColor(COLOR_BTNHIGHLIGHT);
      else if (disabled && c == RGB(128, 128, 128)) c = ::GetSysColor(COLOR_BTNSHADOW);
      ::SetPixelV(dc, left + x, top + y, c);
    }
  }
}

// Position and size stay 0 until CreateComponents places the control. For a child window the menu
// argument carries the control identifier.
HWND Create(DWORD exStyle, const char* className, const char* text, DWORD style, HWND parent, int id) {
  return ::CreateWindowExA(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

HWND CreateWide(DWORD exStyle, const wchar_t* className, const std::wstring& text, DWORD style, HWND parent,
                int id) {
  return ::CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

}  // namespace

// With a font 16 pixels high, a label at 16 beside an edit at 12 lands at Scaled(12) + 4 = 15 + 4
// = 19, where plain scaling would give 20. The pairing relies on the edit being the very next
// component in the layout with the same parent; other labels are simply scaled.
int Top(const Layout& layout, std::size_t index) {
  const Component& c = layout.Components[index];
  if (c.Type == Kind::Label && index + 1 < layout.Components.size()) {
    const Component& next = layout.Components[index + 1];
    const int below = c.Top - next.Top;
    // A label beside the edit after it keeps its offset from the edit's
    // text, which sits behind a border and a margin that do not grow with
    // the font: scaled, it would sink below the text.
    if ((next.Type == Kind::Edit || next.Type == Kind::FileNameEdit) && next.Parent == c.Parent && below >= 0 &&
        below < next.Height)
      return Scaled(next.Top) + below;
  }
  return Scaled(c.Top);
}

// Both weights are made on the first call and shared by the controls, so a caller must not delete
// the handle it gets.
HFONT WindowFont(bool bold) {
  static const auto make = [](int weight) {
    HDC screen = ::GetDC(nullptr);
    // A negative height asks for the characters' height without internal leading. At 96 pixels per
    // inch, 8 points give 8 * 96 / 72, rounded to 11.
    const int height = -::MulDiv(kFontPoints, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    return ::CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFontName);
  };
  static const HFONT plain = make(FW_NORMAL);
  static const HFONT heavy = make(FW_BOLD);
  return bold ? heavy : plain;
}

int FontHeight() {
  static const int height = [] {
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(screen, WindowFont());
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    // If the metrics can't be read the design height is used, and Scaled then returns its lengths
    // unchanged.
    return metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : kDesignFontHeight;
  }();
  return height;
}

// MulDiv rounds to the nearest pixel: with a font 16 pixels high, 8 becomes 128 / 13, rounded to
// 10.
int Scaled(int pixels) { return ::MulDiv(pixels, FontHeight(), kDesignFontHeight); }

SIZE CaptionSize(const char* text, bool bold) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, WindowFont(bold));
  SIZE size{};
  const std::wstring wide = WideFromUtf8(text);
  ::GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(screen, &metrics);
  // The height is the font's, not the text's, so an empty caption still gets a full line.
  size.cy = metrics.tmHeight;
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return size;
}

// The frame is computed from the window's current styles, so these must be set before the call.
// AdjustWindowRectEx moves the left and top edges below 0, which is why the size is taken as a
// difference.
void SetClientSize(HWND window, const Layout& layout) {
  RECT r{0, 0, Scaled(layout.ClientWidth), Scaled(layout.ClientHeight)};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_EXSTYLE));
  ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
  ::SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void KeepMoveAndClose(HWND window) {
  HMENU menu = ::GetSystemMenu(window, FALSE);
  // Backwards, because deleting an item shifts the positions of those after it. Separators have
  // the identifier 0 and go too, hence the new one inserted before Close.
  for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
    const UINT id = ::GetMenuItemID(menu, i);
    if (id != SC_MOVE && id != SC_CLOSE) ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
  }
  ::InsertMenuA(menu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
}

std::vector<HWND> CreateComponents(HWND window, const Layout& layout) {
  RegisterPanelClass();
  std::vector<HWND> made;
  for (std::size_t i = 0; i < layout.Components.size(); ++i) {
    const Component& c = layout.Components[i];
    // A parent must stand before its children in the layout, since only handles already made can
    // be looked up.
    HWND parent = c.Parent < 0 ? window : made[static_cast<std::size_t>(c.Parent)];
    // TfrmMain::Hint subtracts the same base to get back to the component: edInputFile, index 3,
    // has identifier 103.
    const int id = kFirstControlId + static_cast<int>(i);
    int width = Scaled(c.Width);
    int height = Scaled(c.Height);
    HWND h = nullptr;
    switch (c.Type) {
      case Kind::Panel:
        // A container the dialog keys look into, so that Tab reaches its fields.
        h = Create(WS_EX_CONTROLPARENT, kPanelClass, c.Text, WS_CLIPSIBLINGS, parent, id);
        break;
      case Kind::Label:
        // Wide, so that a caption reads the same on every code page ("\u00A9"
        // is no ANSI byte in all of them).
        h = CreateWide(0, L"STATIC", WideFromUtf8(c.Text), c.RightAligned ? SS_RIGHT : SS_LEFT, parent, id);
        // The measured caption replaces the layout's width and height, so those count only for
        // labels without AutoSize.
        if (c.AutoSize) {
          const SIZE size = CaptionSize(c.Text, c.Bold);
          width = size.cx;
          height = size.cy;
        }
        break;
      case Kind::Edit:
      case Kind::FileNameEdit:
        h = c.Type == Kind::Edit ? Create(WS_EX_CLIENTEDGE, "EDIT", c.Text, WS_TABSTOP | ES_AUTOHSCROLL, parent, id)
                                 : CreateWide(WS_EX_CLIENTEDGE, L"EDIT", WideFromAnsi(c.Text),
                                              WS_TABSTOP | ES_AUTOHSCROLL, parent, id);
        // The texts are taken as typed, however long.
        ::SendMessageA(h, EM_SETLIMITTEXT, 0, 0);
        break;
      case Kind::BitmapButton:
        h = Create(0, "BUTTON", c.Text, WS_TABSTOP | BS_OWNERDRAW, parent, id);
        break;
      case Kind::Image:
        // Drawn by its window (WM_DRAWITEM): a static with a bitmap would
        // stretch the picture to its size.
        h = Create(0, "STATIC", nullptr, SS_OWNERDRAW, parent, id);
        break;
    }
    ::SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont(c.Bold)), FALSE);
    ::SetWindowPos(h, nullptr, Scaled(c.Left), Top(layout, i), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Added even when creation failed, so that a handle's position still equals its component's
    // index.
    made.push_back(h);
  }
  return made;
}

// Repaints the whole button whatever the request was for, so the result depends on the item's
// state alone.
void DrawBitmapButton(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;

  if (focused) {
    // The dark frame of the button that Enter presses.
    ::FrameRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::InflateRect(&r, -1, -1);
  }
  ::DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

  // Holds 63 bytes and the terminator; a longer caption is cut.
  char caption[64] = {};
  ::GetWindowTextA(item.hwndItem, caption, sizeof caption);
  // Selected before measuring, so that the width fits the text as drawn. The device context is the
  // caller's, so the old font is put back at the end.
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(item.hwndItem, WM_GETFONT, 0, 0)));
  SIZE text{};
  ::GetTextExtentPoint32A(dc, caption, static_cast<int>(std::strlen(caption)), &text);

  // Taken from the item and not from r, which shrinks with the focus frame; otherwise glyph and
  // caption could move as focus comes and goes.
  const int width = item.rcItem.right - item.rcItem.left;
  const int height = item.rcItem.bottom - item.rcItem.top;
  const int shift = pressed ? 1 : 0;
  // On a button 75 wide with a caption of 15, (75 - 37) / 2 puts the glyph at 19 and the text at
  // 41; pressing moves both one pixel right and down.
  const int left = (width - (kGlyphSide + kGlyphSpacing + text.cx)) / 2 + shift;
  DrawGlyph(dc, left, (height - kGlyphSide) / 2 + shift, disabled);

  RECT textRect{left + kGlyphSide + kGlyphSpacing, (height - text.cy) / 2 + shift, 0, 0};
  textRect.right = textRect.left + text.cx;
  textRect.bottom = textRect.top + text.cy;
  ::SetBkMode(dc, TRANSPARENT);
  // The highlight copy goes first, one pixel right and down, so that the shadow-coloured text lies
  // over it.
  if (disabled) {
    // Engraved, as disabled captions are drawn.
    RECT lit = textRect;
    ::OffsetRect(&lit, 1, 1);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::DrawTextA(dc, caption, -1, &lit, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNSHADOW));
  } else {
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  }
  ::DrawTextA(dc, caption, -1, &textRect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
  ::SelectObject(dc, oldFont);

  // DrawFocusRect inverts pixels, so a second call on the same spot would erase it; the face
  // repainted above gives it a fresh ground each time.
  if (focused) {
    RECT focus = r;
    ::InflateRect(&focus, -3, -3);
    ::DrawFocusRect(dc, &focus);
  }
}

}  // namespace corvalen::win32
