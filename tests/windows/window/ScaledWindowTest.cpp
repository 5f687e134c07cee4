// Both windows at the pixels per inch of the Wine prefix the test runs in
// (96, 120 or 144, CORVALEN_DPI): every component placed and sized by the
// one rule (the layout scaled by the font's height), nothing cut off by its
// parent or lying over another, the windows on the screen, and the labels
// level with the text of the edits beside them as at 96 pixels per inch;
// the About window's logo unscaled, never with its last row.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "About.h"
#include "Application.h"
#include "Controls.h"
#include "Layouts.h"
#include "Main.h"
#include "WindowTesting.h"

namespace corvalen::win32 {
namespace {

using namespace corvalen::testing;

// Rows from the first row of an edit's text down to its label's first row, as
// the windows show them at 96 pixels per inch.
constexpr int kLabelBelowEditText = 1;

int ExpectedDpi() {
  const char* dpi = std::getenv("CORVALEN_DPI");
  return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

int ScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// The components' rectangles against the layout: places and sizes by the
// rule, each inside its parent's client area, no two siblings overlapping.
void CheckComponents(HWND window, const Layout& layout, const std::vector<HWND>& handles) {
  RECT client;
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, Scaled(layout.ClientWidth));
  EXPECT_EQ(client.bottom, Scaled(layout.ClientHeight));
  std::vector<RECT> rects;
  for (std::size_t i = 0; i < layout.Components.size(); ++i) {
    const Component& c = layout.Components[i];
    SCOPED_TRACE(c.Name);
    const RECT r = RectInParent(handles[i]);
    rects.push_back(r);
    EXPECT_EQ(r.left, Scaled(c.Left));
    EXPECT_EQ(r.top, Top(layout, i));
    if (c.Type == Kind::Label && c.AutoSize) {
      const SIZE caption = CaptionSize(c.Text, c.Bold);
      EXPECT_EQ(r.right - r.left, caption.cx);
      EXPECT_EQ(r.bottom - r.top, caption.cy);
    } else {
      EXPECT_EQ(r.right - r.left, Scaled(c.Width));
      EXPECT_EQ(r.bottom - r.top, Scaled(c.Height));
    }
    RECT parent;
    ::GetClientRect(::GetParent(handles[i]), &parent);
    RECT inside;
    ::IntersectRect(&inside, &r, &parent);
    EXPECT_TRUE(::EqualRect(&inside, &r)) << "cut off by its parent";
  }
  for (std::size_t i = 0; i < rects.size(); ++i)
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      if (layout.Components[i].Parent != layout.Components[j].Parent) continue;
      RECT both;
      EXPECT_FALSE(::IntersectRect(&both, &rects[i], &rects[j]))
          << layout.Components[i].Name << " lies over " << layout.Components[j].Name;
    }
}

void ExpectOnScreen(HWND window) {
  RECT frame;
  ::GetWindowRect(window, &frame);
  RECT area;
  ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  RECT inside;
  ::IntersectRect(&inside, &frame, &area);
  EXPECT_TRUE(::EqualRect(&inside, &frame)) << frame.left << "," << frame.top << " " << frame.right << ","
                                             << frame.bottom;
}

// The first row, from the top of `window`'s parent, that holds a dark pixel
// (text) within `window` shrunk by `inset` on every side; -1 when none.
int FirstTextRow(HWND window, int inset) {
  HWND parent = ::GetParent(window);
  const RECT r = RectInParent(window);
  const int width = r.right - r.left - 2 * inset;
  const int height = r.bottom - r.top - 2 * inset;
  HDC dc = ::GetDC(parent);
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP shot = ::CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = ::SelectObject(memory, shot);
  ::BitBlt(memory, 0, 0, width, height, dc, r.left + inset, r.top + inset, SRCCOPY);
  ::SelectObject(memory, old);
  const std::vector<std::uint32_t> pixels = Pixels(memory, shot, width, height);
  ::DeleteObject(shot);
  ::DeleteDC(memory);
  ::ReleaseDC(parent, dc);
  if (pixels.empty()) return -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
      if ((p & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p >> 16 & 0xFF) < 0x60) return r.top + inset + y;
    }
  return -1;
}

TEST(Scaled, ThePrefixGivesThePixelsPerInchAsked) {
  ASSERT_EQ(ScreenDpi(), ExpectedDpi()) << "run in the prefix that scripts/test-windows.sh makes for it";
  // The font grows with them (13 pixels at 96).
  EXPECT_GE(FontHeight(), 13 * ExpectedDpi() / 96 - 1);
}

class ScaledMain : public ::testing::Test {
 protected:
  void SetUp() override {
    FirstActivation = false;
    InitializeApplication();
    window_ = std::make_unique<TfrmMain>(DefaultFileSystem());
    frmMain = window_.get();
    ShowMainForm();
    ::SetForegroundWindow(window_->Handle());
    PumpUntil([&] { return ::GetActiveWindow() == window_->Handle(); });
    Pump(200);
  }
  void TearDown() override {
    window_.reset();
    frmMain = nullptr;
    Pump(30);
  }
  std::vector<HWND> Handles() const {
    const TfrmMain& m = *window_;
    return {m.btGo,     m.Panel1,     m.lbInputFile, m.edInputFile, m.lbOutput, m.edOutputFile,
            m.Panel2,   m.lbInsert,   m.edInsert,    m.lbUpdate,    m.edUpdate, m.lbDelete,
            m.edDELETE, m.lbPosition, m.edPosition,  m.lbSeparator, m.edSeparator, m.lbPercent};
  }
  std::unique_ptr<TfrmMain> window_;
};

TEST_F(ScaledMain, EveryComponentByTheOneRuleOnTheScreen) {
  ASSERT_EQ(ScreenDpi(), ExpectedDpi());
  CheckComponents(window_->Handle(), MainLayout(), Handles());
  ExpectOnScreen(window_->Handle());
}

// The text of a label and the text of the edit beside it begin on the same
// row, as at 96 pixels per inch.
TEST_F(ScaledMain, LabelsLevelWithTheTextOfTheirEdits) {
  ASSERT_EQ(ScreenDpi(), ExpectedDpi());
  const TfrmMain& m = *window_;
  const std::pair<HWND, HWND> pairs[] = {{m.lbInputFile, m.edInputFile}, {m.lbOutput, m.edOutputFile},
                                         {m.lbInsert, m.edInsert},       {m.lbUpdate, m.edUpdate},
                                         {m.lbDelete, m.edDELETE},       {m.lbPosition, m.edPosition},
                                         {m.lbSeparator, m.edSeparator}};
  for (const auto& [label, edit] : pairs) {
    SCOPED_TRACE(TextOf(label));
    // The same letters in both, so that only where the text sits counts.
    ::SetWindowTextA(label, "HH");
    ::SetWindowTextA(edit, "HH");
    ::UpdateWindow(::GetParent(label));
    Pump(100);
    const int labelRow = FirstTextRow(label, 0);
    const int editRow = FirstTextRow(edit, 3);  // inside the edit's border
    ASSERT_GE(labelRow, 0);
    ASSERT_GE(editRow, 0);
    EXPECT_EQ(labelRow - editRow, kLabelBelowEditText);
  }
}

TEST(ScaledAbout, EveryComponentByTheOneRuleCentredOnTheScreen) {
  ASSERT_EQ(ScreenDpi(), ExpectedDpi());
  HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  {
    TfrmAbout a(owner);
    CheckComponents(a.Handle(), AboutLayout(), {a.Image1, a.Label1, a.Label2, a.Label3, a.Label4});
    // Placed as ShowModal places it, without its modal loop.
    RECT frame;
    ::GetWindowRect(a.Handle(), &frame);
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
    const int top = (::GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
    ::SetWindowPos(a.Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ExpectOnScreen(a.Handle());
  }
  ::DestroyWindow(owner);
}

// The logo, 105 x 82, in a box that grew with the font: its first 81 rows
// from the box's top left corner, unscaled, and white around them. Its last
// row (black), which the box hides at 96 pixels per inch, shows nowhere.
TEST(ScaledAbout, LogoUnscaledWithoutItsLastRowAtEveryScale) {
  ASSERT_EQ(ScreenDpi(), ExpectedDpi());
  HWND owner = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  {
    TfrmAbout a(owner);
    ::SetWindowPos(a.Handle(), HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::UpdateWindow(a.Handle());
    Pump(300);
    const RECT box = RectInParent(a.Image1);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    EXPECT_EQ(width, Scaled(105));
    EXPECT_EQ(height, Scaled(81));
    HDC screen = ::GetDC(a.Image1);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP shot = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, shot);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    const std::vector<std::uint32_t> seen = Pixels(memory, shot, width, height);
    const std::vector<std::uint32_t> picture = Pixels(memory, a.Logo(), 105, 82);
    ::DeleteObject(shot);
    ::DeleteDC(memory);
    ::ReleaseDC(a.Image1, screen);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    ASSERT_EQ(picture.size(), 105u * 82u);
    // The hidden row is one that would be seen: black under a blue picture.
    ASSERT_TRUE(std::all_of(picture.begin() + 81 * 105, picture.end(), [](std::uint32_t p) { return p == 0; }));
    int wrong = 0;
    int lastPictureRow = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = seen[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x)];
        const bool inPicture = x < 105 && y < 81;
        const std::uint32_t expected =
            inPicture ? picture[static_cast<std::size_t>(y) * 105 + static_cast<std::size_t>(x)] : 0xFFFFFFu;
        if (p != expected && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << p << " instead of " << expected;
        if (p != 0xFFFFFFu) lastPictureRow = std::max(lastPictureRow, y);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(lastPictureRow, 80) << "the last row shown";
  }
  ::DestroyWindow(owner);
}

}  // namespace
}  // namespace corvalen::win32
