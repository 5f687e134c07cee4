// Start-up and the About window of the Windows program, created for real
// under Wine: shown once, centred and in front at the first activation,
// closed only by its close box, the focus on Go afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "About.h"
#include "Application.h"
#include "Controls.h"
#include "Main.h"
#include "WindowTesting.h"
#include "WindowsText.h"

namespace corvalen::win32 {
namespace {

using namespace corvalen::testing;

LONG_PTR Style(HWND w) { return ::GetWindowLongPtrA(w, GWL_STYLE); }

// Steps run one after the other from a timer, so that they also run inside
// the About window's modal loop; each returns true when it is done.
class Script {
 public:
  explicit Script(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
    current = this;
    timer_ = ::SetTimer(nullptr, 0, 100, &Script::Tick);
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  ~Script() {
    ::KillTimer(nullptr, timer_);
    current = nullptr;
  }
  std::size_t Done() const { return next_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) { current->Step(); }
  void Step() {
    if (busy_ || next_ >= steps_.size()) return;
    busy_ = true;  // a step that pumps messages must not run the next one
    if (steps_[next_]()) ++next_;
    busy_ = false;
  }
  static inline Script* current = nullptr;
  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
  bool busy_ = false;
  UINT_PTR timer_;
};

void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) { ::PostQuitMessage(9); }

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

// Another program's window, to switch to and back from.
HWND OtherWindow() {
  static const HWND other = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = ::GetModuleHandleA(nullptr);
    c.lpszClassName = "OtherProgram";
    ::RegisterClassA(&c);
    return ::CreateWindowExA(0, "OtherProgram", "Other", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                             c.hInstance, nullptr);
  }();
  return other;
}

TEST(StartUp, AboutShownOnceCentredInFrontThenGoHasTheFocus) {
  FirstActivation = true;
  InitializeApplication();
  CreateForms();
  TfrmMain& m = *frmMain;
  TfrmAbout& a = *frmAbout;
  EXPECT_FALSE(::IsWindowVisible(a.Handle()));

  int showings = 0;
  bool wasVisible = false;
  const auto count = [&] {
    const bool visible = ::IsWindowVisible(a.Handle()) != 0;
    if (visible && !wasVisible) ++showings;
    wasVisible = visible;
  };
  Script script({
      [&] {
        count();
        if (!::IsWindowVisible(a.Handle())) return false;
        // Modal, in front of the main window, which takes no input.
        EXPECT_TRUE(::IsWindowVisible(m.Handle()));
        EXPECT_FALSE(::IsWindowEnabled(m.Handle()));
        EXPECT_EQ(::GetWindow(a.Handle(), GW_OWNER), m.Handle());
        EXPECT_EQ(::GetActiveWindow(), a.Handle());
        RECT frame;
        ::GetWindowRect(a.Handle(), &frame);
        EXPECT_LE(std::abs(frame.left + frame.right - ::GetSystemMetrics(SM_CXSCREEN)), 1);
        EXPECT_LE(std::abs(frame.top + frame.bottom - ::GetSystemMetrics(SM_CYSCREEN)), 1);
        return true;
      },
      [&] {
        Press(VK_RETURN);
        Press(VK_ESCAPE);
        count();
        EXPECT_TRUE(::IsWindowVisible(a.Handle())) << "Enter or Esc closed the About window";
        ::SetForegroundWindow(a.Handle());
        Press(VK_F4, false, true);  // Alt+F4
        return true;
      },
      [&] {
        count();
        EXPECT_FALSE(::IsWindowVisible(a.Handle())) << "Alt+F4 left the About window open";
        if (::IsWindowVisible(a.Handle())) ::SendMessageA(a.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
      },
      [&] {
        EXPECT_TRUE(::IsWindowEnabled(m.Handle()));
        EXPECT_EQ(::GetActiveWindow(), m.Handle());
        EXPECT_EQ(::GetFocus(), m.btGo);
        // Switching to another program and back.
        ::ShowWindow(OtherWindow(), SW_SHOW);
        ::SetForegroundWindow(OtherWindow());
        return true;
      },
      [&] {
        EXPECT_NE(::GetActiveWindow(), m.Handle());
        ::SetForegroundWindow(m.Handle());
        return true;
      },
      [&] {
        count();
        EXPECT_EQ(::GetActiveWindow(), m.Handle());
        EXPECT_EQ(::GetFocus(), m.btGo);
        ::PostMessageA(m.Handle(), WM_CLOSE, 0, 0);
        return true;
      },
  });
  // The safety net: a test that hangs still ends.
  const UINT_PTR giveUp = ::SetTimer(nullptr, 0, 30000, GiveUp);
  ShowMainForm();
  const int status = RunMessageLoop();
  ::KillTimer(nullptr, giveUp);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(script.Done(), 6u);
  EXPECT_EQ(showings, 1);
  EXPECT_FALSE(FirstActivation);
  EXPECT_FALSE(::IsWindow(m.Handle()));
  DestroyForms();
}

TEST(AboutWindow, Layout) {
  InitializeApplication();
  ASSERT_EQ(FontHeight(), 13);
  HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  TfrmAbout a(owner);
  EXPECT_EQ(TextOf(a.Handle()), "About");
  RECT client;
  ::GetClientRect(a.Handle(), &client);
  EXPECT_EQ(client.right, 293);
  EXPECT_EQ(client.bottom, 97);
  EXPECT_EQ(Style(a.Handle()) & WS_CAPTION, WS_CAPTION);
  EXPECT_FALSE(Style(a.Handle()) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  HMENU menu = ::GetSystemMenu(a.Handle(), FALSE);
  std::vector<UINT> items;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) items.push_back(::GetMenuItemID(menu, i));
  EXPECT_EQ(items, (std::vector<UINT>{SC_MOVE, 0, SC_CLOSE}));

  RECT image = RectInParent(a.Image1);
  EXPECT_EQ(image.left, 8);
  EXPECT_EQ(image.top, 8);
  EXPECT_EQ(image.right - image.left, 105);
  EXPECT_EQ(image.bottom - image.top, 81);

  const struct {
    HWND Label;
    int Top;
    const char* Text;
    bool Bold;
  } labels[] = {
      {a.Label1, 16, "Corvalen", true},
      {a.Label2, 32, "\xC2\xA9 2026 the Corvalen authors", false},
      {a.Label3, 48, "Contact: the project's issues", false},
      {a.Label4, 64, "No web site yet", false},
  };
  for (const auto& l : labels) {
    SCOPED_TRACE(l.Text);
    EXPECT_EQ(WideTextOf(l.Label), WideFromUtf8(l.Text));
    const RECT r = RectInParent(l.Label);
    EXPECT_EQ(r.left, 144);
    EXPECT_EQ(r.top, l.Top);
    EXPECT_EQ(r.right - r.left, CaptionSize(l.Text, l.Bold).cx);
    EXPECT_EQ(r.bottom - r.top, 13);
    LOGFONTA font{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(l.Label, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_EQ(font.lfWeight >= FW_BOLD, l.Bold);
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  }
  // Nothing in it takes the focus.
  for (HWND child = ::GetWindow(a.Handle(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    EXPECT_FALSE(Style(child) & WS_TABSTOP);

  // White, labels included.
  HDC dc = ::GetDC(a.Label2);
  const auto brush = ::SendMessageA(a.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                    reinterpret_cast<LPARAM>(a.Label2));
  ::ReleaseDC(a.Label2, dc);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), ::GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(::GetClassLongPtrA(a.Handle(), GCLP_HBRBACKGROUND),
            reinterpret_cast<LONG_PTR>(::GetStockObject(WHITE_BRUSH)));
  ::DestroyWindow(owner);
}

// The 105 x 82 logo unscaled from the image's top left corner in its
// 105 x 81 box: the first 81 rows as they are, the last one cut.
TEST(AboutWindow, LogoUnscaledFromTheTopLeftCornerItsLastRowCut) {
  ASSERT_EQ(FontHeight(), 13);
  HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HBITMAP logo = nullptr;
  {
    TfrmAbout a(owner);
    logo = a.Logo();
    ASSERT_EQ(::GetObjectType(logo), static_cast<DWORD>(OBJ_BITMAP));
    BITMAP size{};
    ::GetObjectA(logo, sizeof size, &size);
    ASSERT_EQ(size.bmWidth, 105);
    ASSERT_EQ(size.bmHeight, 82);

    ::SetWindowPos(a.Handle(), HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::UpdateWindow(a.Handle());
    Pump(300);
    HDC screen = ::GetDC(a.Image1);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP shot = ::CreateCompatibleBitmap(screen, 105, 82);
    HGDIOBJ old = ::SelectObject(memory, shot);
    ::BitBlt(memory, 0, 0, 105, 82, screen, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    const std::vector<std::uint32_t> seen = Pixels(memory, shot, 105, 82);
    const std::vector<std::uint32_t> picture = Pixels(memory, logo, 105, 82);
    ::DeleteObject(shot);
    ::DeleteDC(memory);
    ::ReleaseDC(a.Image1, screen);
    ASSERT_EQ(seen.size(), picture.size());
    // The cut row is one that would show: it differs from the row above.
    ASSERT_FALSE(std::equal(picture.begin() + 80 * 105, picture.begin() + 81 * 105, picture.begin() + 81 * 105));
    int wrong = 0;
    for (int y = 0; y < 81; ++y)
      for (int x = 0; x < 105; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * 105 + static_cast<std::size_t>(x);
        if (seen[i] != picture[i] && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << seen[i] << " instead of " << picture[i];
      }
    EXPECT_EQ(wrong, 0);
  }
  // The bitmap went with the window.
  EXPECT_EQ(::GetObjectType(logo), 0u);
  ::DestroyWindow(owner);
}

// The About texts as UTF-16 on every code page, in a font that has every
// one of their characters: on East Asian code pages the ANSI byte of "©"
// is another character, which the font shows as a block. Run also in a
// prefix of code page 932 (CORVALEN_CODE_PAGE), which scripts/test-windows.sh
// makes.
TEST(AboutWindow, TextsReadTheSameOnEveryCodePage) {
  const char* codePage = std::getenv("CORVALEN_CODE_PAGE");
  if (codePage != nullptr && *codePage != '\0') {
    ASSERT_EQ(::GetACP(), static_cast<UINT>(std::atoi(codePage))) << "run in the prefix made for it";
  }
  InitializeApplication();
  HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  {
    TfrmAbout a(owner);
    const std::pair<HWND, std::wstring> labels[] = {{a.Label1, L"Corvalen"},
                                                    {a.Label2, L"\u00A9 2026 the Corvalen authors"},
                                                    {a.Label3, L"Contact: the project's issues"},
                                                    {a.Label4, L"No web site yet"}};
    for (const auto& [label, text] : labels) {
      SCOPED_TRACE(Utf8FromWide(text));
      EXPECT_EQ(WideTextOf(label), text);
      HDC dc = ::GetDC(label);
      HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
      std::vector<WORD> glyphs(text.size());
      ASSERT_EQ(::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                   GGI_MARK_NONEXISTING_GLYPHS),
                static_cast<DWORD>(text.size()));
      for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for U+" << std::hex << static_cast<unsigned>(text[i]);
      ::SelectObject(dc, old);
      ::ReleaseDC(label, dc);
    }
  }
  ::DestroyWindow(owner);
}

// What the executable carries, all filed under Czech (0x0405) like its version
// record; this test program carries the program's own resource script.
TEST(Resources, IconVersionPicturesAndManifest) {
  HMODULE self = ::GetModuleHandleA(nullptr);
  const WORD czech = MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT);
  const auto languages = [&](LPCSTR type, LPCSTR name) {
    std::vector<WORD> found;
    ::EnumResourceLanguagesA(self, type, name, AddLanguage, reinterpret_cast<LONG_PTR>(&found));
    return found;
  };
  const std::vector<WORD> onlyCzech{czech};
  EXPECT_EQ(languages(RT_GROUP_ICON, "MAINICON"), onlyCzech);
  EXPECT_EQ(languages(RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO)), onlyCzech);
  EXPECT_EQ(languages(RT_BITMAP, "GOGLYPH"), onlyCzech);
  EXPECT_EQ(languages(RT_BITMAP, "LOGO"), onlyCzech);
  EXPECT_EQ(languages(RT_MANIFEST, MAKEINTRESOURCEA(1)), onlyCzech);

  // One image of 32 x 32 in 16 colours.
  HRSRC icon = ::FindResourceExA(self, RT_GROUP_ICON, "MAINICON", czech);
  ASSERT_NE(icon, nullptr);
  const auto* group = static_cast<const BYTE*>(::LockResource(::LoadResource(self, icon)));
  WORD count = 0;
  std::memcpy(&count, group + 4, sizeof count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(group[6], 32);  // width
  EXPECT_EQ(group[7], 32);  // height
  EXPECT_EQ(group[8], 16);  // colours

  HRSRC version = ::FindResourceExA(self, RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO), czech);
  ASSERT_NE(version, nullptr);
  const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(self, version)));
  const DWORD size = ::SizeofResource(self, version);
  const auto find = [&](DWORD value) -> const BYTE* {
    for (DWORD i = 0; i + sizeof value <= size; i += 2) {
      DWORD at = 0;
      std::memcpy(&at, data + i, sizeof at);
      if (at == value) return data + i;
    }
    return nullptr;
  };
  const BYTE* fixedAt = find(VS_FFI_SIGNATURE);
  ASSERT_NE(fixedAt, nullptr);
  VS_FIXEDFILEINFO fixed{};
  std::memcpy(&fixed, fixedAt, sizeof fixed);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);           // .0.0
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u);
  // The translation: language 0x0405, code page 1250.
  EXPECT_NE(find(MAKELONG(0x0405, 1250)), nullptr);
}

}  // namespace
}  // namespace corvalen::win32
