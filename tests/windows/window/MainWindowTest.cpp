// The Windows main window, created for real under Wine: its layout, styles,
// keys, messages and the Go command as the window shows them. The Go
// command's own steps have tests of their own in the engine.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "GeneratedLogs.h"
#include "ApplicationTitle.h"
#include "GoCommand.h"
#include "Main.h"
#include "MemoryFiles.h"
#include "TempFiles.h"
#include "WindowTesting.h"
#include "WindowsText.h"

namespace corvalen::win32 {
namespace {

using namespace corvalen::testing;

std::string Line(const std::string& text) { return kLead + text + "\r\n"; }

const std::string kLog = Line("Entering JDB_OpenTable( Table = F0101)") +
                         Line("INSERT INTO TESTDTA.F4211 ( SDKCOO ) VALUES ( '00001' )") +
                         Line("  UPDATE TESTDTA.F4201 SET SHSTS='540'") + Line("update testdta.f4201 set a=1") +
                         Line("DELETE FROM TESTDTA.F42199 WHERE ( SLDOCO = 52001 )");
const std::string kStatements =
    "INSERT INTO TESTDTA.F4211 ( SDKCOO ) VALUES ( '00001' );\r\n"
    "UPDATE TESTDTA.F4201 SET SHSTS='540';\r\n"
    "DELETE FROM TESTDTA.F42199 WHERE ( SLDOCO = 52001 );\r\n";

// A log of about sixty buffers, so that a run shows many percentages.
constexpr int kLongLogStatements = 5000;
const std::string kLongLogStatement = "UPDATE TESTDTA.F4201 SET SHSTS='540'";
std::string LongLog() {
  std::string log;
  for (int i = 0; i < kLongLogStatements; ++i) log += Line(kLongLogStatement) + Line("nothing to see here");
  return log;
}

LONG_PTR Style(HWND w) { return ::GetWindowLongPtrA(w, GWL_STYLE); }
LONG_PTR ExStyle(HWND w) { return ::GetWindowLongPtrA(w, GWL_EXSTYLE); }
bool Same(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != 0; }
HCURSOR SystemCursor(LPCSTR name) { return ::LoadCursorA(nullptr, name); }

BOOL CALLBACK FindTooltip(HWND window, LPARAM found) {
  if (ClassOf(window) == "tooltips_class32") *reinterpret_cast<bool*>(found) = true;
  return TRUE;
}

class MainWindow : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    FirstActivation = false;  // the About window has tests of its own
    InitializeApplication();
  }
  void TearDown() override {
    window_.reset();
    frmMain = nullptr;
    Pump(30);
    TempDirTest::TearDown();
  }

  // The window as start-up shows it, active, with the focus where it goes.
  TfrmMain& Open(FileSystem& files = DefaultFileSystem()) {
    window_ = std::make_unique<TfrmMain>(files);
    frmMain = window_.get();
    ShowMainForm();
    ::SetForegroundWindow(w().Handle());
    PumpUntil([&] { return ::GetActiveWindow() == w().Handle() && ::GetFocus() != nullptr; });
    return w();
  }
  TfrmMain& w() { return *window_; }

  static void Set(HWND edit, const std::string& text) { ::SetWindowTextA(edit, text.c_str()); }
  void ClickGo() { ::SendMessageA(w().btGo, BM_CLICK, 0, 0); }
  bool Idle() {
    return ::IsWindowEnabled(w().btGo) && TextOf(w().lbPercent).empty() && ::GetCursor() != SystemCursor(IDC_WAIT);
  }
  void UseFiles(const std::string& input, const std::string& output) {
    Set(w().edInputFile, input);
    Set(w().edOutputFile, output);
  }

  std::unique_ptr<TfrmMain> window_;
};

TEST_F(MainWindow, WindowSizePlaceAndBorder) {
  TfrmMain& m = Open();
  // The layout is for a font 13 pixels high, which "MS Sans Serif" is here.
  ASSERT_EQ(FontHeight(), 13);
  RECT client;
  ::GetClientRect(m.Handle(), &client);
  EXPECT_EQ(client.right, 361);
  EXPECT_EQ(client.bottom, 270);
  RECT frame;
  ::GetWindowRect(m.Handle(), &frame);
  EXPECT_EQ(frame.left, 266);
  EXPECT_EQ(frame.top, 115);

  EXPECT_EQ(TextOf(m.Handle()), "Corvalen");
  const LONG_PTR style = Style(m.Handle());
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(ExStyle(m.Handle()) & WS_EX_DLGMODALFRAME);

  // Move and Close, with the separator between them, and nothing else.
  HMENU menu = ::GetSystemMenu(m.Handle(), FALSE);
  std::vector<UINT> items;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) items.push_back(::GetMenuItemID(menu, i));
  EXPECT_EQ(items, (std::vector<UINT>{SC_MOVE, 0, SC_CLOSE}));
}

TEST_F(MainWindow, ComponentsAtTheirPlaces) {
  TfrmMain& m = Open();
  ASSERT_EQ(FontHeight(), 13);
  struct Expected {
    const char* Name;
    HWND Control;
    HWND Parent;
    RECT Rect;  // left, top, right, bottom
  };
  const Expected table[] = {
      {"btGo", m.btGo, m.Handle(), {144, 240, 219, 265}},
      {"Panel1", m.Panel1, m.Handle(), {8, 8, 353, 81}},
      {"lbInputFile", m.lbInputFile, m.Panel1, {16, 16, 119, 29}},
      {"edInputFile", m.edInputFile, m.Panel1, {128, 12, 329, 33}},
      {"lbOutput", m.lbOutput, m.Panel1, {16, 40, 96, 53}},
      {"edOutputFile", m.edOutputFile, m.Panel1, {128, 36, 329, 57}},
      {"Panel2", m.Panel2, m.Handle(), {8, 88, 353, 233}},
      {"lbInsert", m.lbInsert, m.Panel2, {16, 16, 109, 29}},
      {"edInsert", m.edInsert, m.Panel2, {128, 12, 329, 33}},
      {"lbUpdate", m.lbUpdate, m.Panel2, {16, 40, 113, 53}},
      {"edUpdate", m.edUpdate, m.Panel2, {128, 36, 329, 57}},
      {"lbDelete", m.lbDelete, m.Panel2, {16, 64, 111, 77}},
      {"edDELETE", m.edDELETE, m.Panel2, {128, 60, 329, 81}},
      {"lbPosition", m.lbPosition, m.Panel2, {16, 88, 88, 101}},
      {"edPosition", m.edPosition, m.Panel2, {128, 84, 161, 105}},
      {"lbSeparator", m.lbSeparator, m.Panel2, {16, 112, 106, 125}},
      {"edSeparator", m.edSeparator, m.Panel2, {128, 108, 161, 129}},
      {"lbPercent", m.lbPercent, m.Handle(), {280, 240, 353, 253}},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.Name);
    ASSERT_NE(e.Control, nullptr);
    EXPECT_EQ(::GetParent(e.Control), e.Parent);
    const RECT want = e.Rect;
    const RECT got = RectInParent(e.Control);
    EXPECT_TRUE(Same(got, want)) << got.left << "," << got.top << " " << got.right - got.left << "x"
                                 << got.bottom - got.top;
  }
}

TEST_F(MainWindow, TextsStylesAndHints) {
  TfrmMain& m = Open();
  const std::pair<HWND, const char*> texts[] = {
      {m.lbInputFile, "JDE Debug file name:"}, {m.edInputFile, "C:\\JDEDEBUG.LOG"},
      {m.lbOutput, "Output file name:"},       {m.edOutputFile, "C:\\JDEDEBUG_SQL.LOG"},
      {m.lbInsert, "INSERT starts with:"},     {m.edInsert, "INSERT INTO TESTDTA.F"},
      {m.lbUpdate, "UPDATE starts with:"},     {m.edUpdate, "UPDATE TESTDTA.F"},
      {m.lbDelete, "DELETE starts with:"},     {m.edDELETE, "DELETE FROM TESTDTA.F"},
      {m.lbPosition, "Position of text:"},     {m.edPosition, "29"},
      {m.lbSeparator, "Separator of SQLs:"},   {m.edSeparator, ";"},
      {m.btGo, "Go"},                          {m.lbPercent, ""},
      {m.Panel1, ""},                          {m.Panel2, ""},
  };
  for (const auto& [control, text] : texts) EXPECT_EQ(TextOf(control), text);

  for (HWND edit : {m.edInputFile, m.edOutputFile, m.edInsert, m.edUpdate, m.edDELETE, m.edPosition,
                    m.edSeparator}) {
    EXPECT_EQ(ClassOf(edit), "Edit");
    EXPECT_TRUE(Style(edit) & WS_TABSTOP);
    EXPECT_TRUE(ExStyle(edit) & WS_EX_CLIENTEDGE);
  }
  for (HWND label : {m.lbInputFile, m.lbOutput, m.lbInsert, m.lbUpdate, m.lbDelete, m.lbPosition,
                     m.lbSeparator}) {
    EXPECT_EQ(Style(label) & SS_TYPEMASK, SS_LEFT);
    EXPECT_FALSE(Style(label) & WS_TABSTOP);
  }
  EXPECT_EQ(Style(m.lbPercent) & SS_TYPEMASK, SS_RIGHT);
  // Go is neither the default nor the cancel button, and draws its glyph itself.
  EXPECT_EQ(Style(m.btGo) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_TRUE(Style(m.btGo) & WS_TABSTOP);
  EXPECT_FALSE(Style(m.Panel1) & WS_TABSTOP);
  EXPECT_FALSE(Style(m.Panel2) & WS_TABSTOP);

  EXPECT_STREQ(m.Hint(m.edPosition), "Position in lines where the SQL commands start (1-based)");
  EXPECT_STREQ(m.Hint(m.edSeparator), "This text will be added after each SQL command on output");
  EXPECT_EQ(m.Hint(m.edInputFile), nullptr);
  // Stored, never shown: no tool tip exists to show them.
  bool tooltip = false;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&tooltip));
  EXPECT_FALSE(tooltip);
}

TEST_F(MainWindow, HandCursorOverGo) {
  TfrmMain& m = Open();
  const auto cursorOver = [&](HWND control) {
    ::SetCursor(nullptr);
    ::SendMessageA(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return ::GetCursor();
  };
  EXPECT_EQ(cursorOver(m.btGo), SystemCursor(IDC_HAND));
  EXPECT_NE(cursorOver(m.edInputFile), SystemCursor(IDC_HAND));
}

TEST_F(MainWindow, FieldsTakeTextsOfAnyLength) {
  TfrmMain& m = Open();
  const std::string typed(70000, 'x');
  Set(m.edInputFile, "");
  ::SendMessageA(m.edInputFile, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed.c_str()));
  EXPECT_EQ(TextOf(m.edInputFile).size(), typed.size());
}

// The Go button drawn off screen: the image in use and the caption centred
// together, the olive background nowhere, the disabled image in the system's
// highlight and shadow colours.
TEST_F(MainWindow, GoGlyph) {
  TfrmMain& m = Open();
  const int width = 75, height = 25;
  const auto draw = [&](UINT state) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = m.btGo;
    item.hDC = dc;
    item.rcItem = {0, 0, width, height};
    item.itemState = state;
    DrawBitmapButton(item);
    ::GdiFlush();
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
  };
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  const COLORREF olive = RGB(128, 128, 0);
  for (UINT state : {0u, static_cast<UINT>(ODS_DISABLED)}) {
    SCOPED_TRACE(state == 0 ? "normal" : "disabled");
    const std::vector<COLORREF> pixels = draw(state);
    // What is drawn inside the button's edges: glyph and caption.
    int left = width, right = -1, greens = 0;
    for (int y = 3; y < height - 3; ++y) {
      for (int x = 3; x < width - 3; ++x) {
        const COLORREF p = pixels[static_cast<std::size_t>(y * width + x)];
        EXPECT_NE(p, olive);
        if (GetGValue(p) > 2 * GetRValue(p) && GetGValue(p) > 2 * GetBValue(p)) ++greens;
        if (p == face) continue;
        if (state == ODS_DISABLED) {
          EXPECT_TRUE(p == ::GetSysColor(COLOR_BTNHIGHLIGHT) || p == ::GetSysColor(COLOR_BTNSHADOW))
              << std::hex << p;
        }
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    if (state == 0)
      EXPECT_GT(greens, 10);
    else
      EXPECT_EQ(greens, 0);
    const SIZE caption = CaptionSize("Go");
    EXPECT_LE(std::abs(left - (width - 1 - right)), 2) << left << ".." << right;
    EXPECT_GE(right - left + 1, 18 + 4 + static_cast<int>(caption.cx) - 2);
  }
}

TEST_F(MainWindow, TabOrderFromGoThroughTheFieldsBackToGo) {
  TfrmMain& m = Open();
  ASSERT_EQ(::GetFocus(), m.btGo);
  const HWND order[] = {m.edInputFile, m.edOutputFile, m.edInsert, m.edUpdate,
                        m.edDELETE,    m.edPosition,   m.edSeparator, m.btGo};
  for (HWND next : order) {
    Press(VK_TAB);
    EXPECT_EQ(::GetFocus(), next) << TextOf(next);
  }
  Press(VK_TAB, true);
  EXPECT_EQ(::GetFocus(), m.edSeparator);
}

// A bad position makes every start of the command visible as a box, and
// touches no file.
TEST_F(MainWindow, PlainEnterAndSpaceOnGoStartItNothingElseDoes) {
  TfrmMain& m = Open();
  Set(m.edPosition, "abc");
  BoxAnswerer boxes;
  ::SetFocus(m.edInputFile);
  Press(VK_RETURN);
  Press(VK_ESCAPE);
  ::SetFocus(m.edPosition);
  Press(VK_RETURN);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_TRUE(::IsWindowVisible(m.Handle()));

  ::SetFocus(m.btGo);
  Press(VK_ESCAPE);
  Press(VK_RETURN, true);         // Shift+Enter
  Press(VK_RETURN, false, false, true);  // Ctrl+Enter
  EXPECT_TRUE(boxes.Boxes.empty());
  Press(VK_RETURN);
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(::GetFocus(), m.btGo);
  Press(VK_SPACE);
  ASSERT_EQ(boxes.Boxes.size(), 2u);
  for (const SeenBox& box : boxes.Boxes) EXPECT_EQ(box.Text, "Position is not a valid number");
  EXPECT_EQ(::GetFocus(), m.btGo);
}

enum class OutputName { Existing, InMissingFolder, TheInput };

struct RefusalCase {
  const char* Name;
  const char* Position;
  bool InputExists;
  OutputName Output;
  const char* Message;
};

class Refusals : public MainWindow, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ToldInABoxWithNothingTouched) {
  const RefusalCase& c = GetParam();
  TfrmMain& m = Open();
  const std::string input = Path("in.log");
  const std::string output = c.Output == OutputName::Existing          ? Path("out.sql")
                             : c.Output == OutputName::InMissingFolder ? Path("missing\\out.sql")
                                                                       : input;
  if (c.InputExists) Write(input, kLog);
  if (c.Output == OutputName::Existing) Write(output, "kept");
  UseFiles(input, output);
  Set(m.edPosition, c.Position);

  bool inputHeldWhileShown = false;
  BoxAnswerer boxes([&](const SeenBox&) {
    HANDLE h = ::CreateFileA(input.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    inputHeldWhileShown = h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION;
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  });
  ClickGo();

  ASSERT_EQ(boxes.Boxes.size(), 1u);
  const SeenBox& box = boxes.Boxes[0];
  EXPECT_EQ(box.Text, c.Message);
  EXPECT_EQ(box.Caption, "Error");
  EXPECT_EQ(box.Icon, ::LoadIconA(nullptr, IDI_EXCLAMATION));
  EXPECT_EQ(box.Buttons, 1);
  EXPECT_TRUE(box.HasOk);
  EXPECT_EQ(box.Owner, m.Handle());
  // The input is open while the output's refusal is shown, and closed after.
  EXPECT_EQ(inputHeldWhileShown, c.InputExists && c.Output != OutputName::Existing);
  if (c.InputExists) {
    HANDLE h = ::CreateFileA(input.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  if (c.Output == OutputName::Existing) {
    EXPECT_EQ(ReadAll(output), "kept");
  }
  if (c.InputExists) {
    EXPECT_EQ(ReadAll(input), kLog);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
  EXPECT_TRUE(Idle());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, Refusals,
    ::testing::Values(
        RefusalCase{"PositionBeforeMissingInput", "abc", false, OutputName::Existing, "Position is not a valid number"},
        RefusalCase{"MissingInput", "29", false, OutputName::Existing, "Cannot open input file"},
        RefusalCase{"OutputInMissingFolder", "29", true, OutputName::InMissingFolder, "Cannot open output file"},
        RefusalCase{"OutputIsTheInput", "29", true, OutputName::TheInput, "Cannot open output file"}),
    [](const ::testing::TestParamInfo<RefusalCase>& tested) { return std::string(tested.param.Name); });

TEST_F(MainWindow, RunWritesStatementsThenRewritesThemWithGoFocusedAgain) {
  TfrmMain& m = Open();
  Write(Path("in.log"), kLog);
  UseFiles("  " + Path("in.log") + " ", Path("out.sql"));
  BoxAnswerer boxes;
  ASSERT_EQ(::GetFocus(), m.btGo);
  Press(VK_RETURN);
  EXPECT_EQ(ReadAll(Path("out.sql")), kStatements);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(::GetFocus(), m.btGo);

  Write(Path("out.sql"), std::string(5000, 'z'));
  Press(VK_SPACE);
  EXPECT_EQ(ReadAll(Path("out.sql")), kStatements);
  EXPECT_EQ(::GetFocus(), m.btGo);
  EXPECT_TRUE(boxes.Boxes.empty());
}

// Paths are 8-bit texts handed to the system as they were typed.
TEST_F(MainWindow, PathsReachTheSystemByteForByte) {
  Open();
  // Joined by hand: std::filesystem would take the bytes for UTF-8.
  const std::string input = dir_.string() + "\\v\xFDpis \xE9.log";
  const std::string output = dir_.string() + "\\p\xF8\xEDkazy \xA7.sql";
  HANDLE h = ::CreateFileA(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ::WriteFile(h, kLog.data(), static_cast<DWORD>(kLog.size()), &put, nullptr);
  ::CloseHandle(h);
  UseFiles(input, output);
  BoxAnswerer boxes;
  ClickGo();
  EXPECT_TRUE(boxes.Boxes.empty());
  WIN32_FIND_DATAA found{};
  HANDLE search = ::FindFirstFileA(output.c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  EXPECT_STREQ(found.cFileName, "p\xF8\xEDkazy \xA7.sql");
  EXPECT_EQ(found.nFileSizeLow, kStatements.size());
}

// A folder's full and plain name, as "\\\\?\\" needs it.
std::wstring FullName(const std::wstring& name) {
  wchar_t full[MAX_PATH];
  const DWORD n = ::GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::wstring(full, n) : name;
}

// Names typed in scripts that no ANSI code page holds whole, blanks around
// them trimmed as for any name.
TEST_F(MainWindow, FileNamesOfAnyScriptTypedIntoTheFields) {
  TfrmMain& m = Open();
  const std::wstring dir = FullName(dir_.wstring());
  const std::wstring input = dir + L"\\\u65E5\u5FD7 \u017Elu\u0165.log";
  const std::wstring output = dir + L"\\\u0141ukasz \u65E5\u5FD7.sql";
  ASSERT_TRUE(WriteWideFile(input, kLog));
  BoxAnswerer boxes;
  for (HWND field : {m.edInputFile, m.edOutputFile}) {
    ::SetFocus(field);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    Type(L" " + (field == m.edInputFile ? input : output) + L" ");
  }
  EXPECT_EQ(WideTextOf(m.edInputFile), L" " + input + L" ");
  EXPECT_EQ(WideTextOf(m.edOutputFile), L" " + output + L" ");
  ClickGo();
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(ReadWideFile(output), kStatements);
  EXPECT_TRUE(Idle());
}

// A failure tells the name as it was typed.
TEST_F(MainWindow, AFailureShowsTheNameAsTyped) {
  MemoryFileSystem files;
  files.Log = LongLog();
  files.FailingRead = 3;
  TfrmMain& m = Open(files);
  const std::wstring name = L"C:\\\u65E5\u5FD7\\\u017Elu\u0165.log";
  ::SetWindowTextW(m.edInputFile, name.c_str());
  BoxAnswerer boxes;
  ClickGo();
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(boxes.Boxes[0].WideText, L"Cannot read \"" + name + L"\": Input/output error.");
}

// Folders of 50 characters, deep enough for the names to pass 260.
TEST_F(MainWindow, PathsLongerThanMaxPath) {
  TfrmMain& m = Open();
  const std::wstring top = FullName(dir_.wstring());
  std::wstring deep = top;
  while (deep.size() < 300) {
    deep += L"\\" + std::wstring(49, L'd') + static_cast<wchar_t>(L'0' + deep.size() % 10);
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
  }
  const std::wstring input = deep + L"\\in.log";
  const std::wstring output = deep + L"\\out.sql";
  ASSERT_TRUE(WriteWideFile(input, kLog));
  ::SetWindowTextW(m.edInputFile, input.c_str());
  ::SetWindowTextW(m.edOutputFile, output.c_str());
  BoxAnswerer boxes;
  ClickGo();
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(ReadWideFile(output), kStatements);
  // Removed here: the folder's own removal may not reach that deep.
  ::DeleteFileW((L"\\\\?\\" + input).c_str());
  ::DeleteFileW((L"\\\\?\\" + output).c_str());
  while (deep.size() > top.size()) {
    ::RemoveDirectoryW((L"\\\\?\\" + deep).c_str());
    deep.resize(deep.rfind(L'\\'));
  }
}

// The generated logs of the comparison between builds, run through the window
// with its defaults: the statements files are the Linux extractor's.
TEST_F(MainWindow, RunMatchesTheLinuxExtractor) {
  const char* folder = std::getenv("CORVALEN_LINUX_STATEMENTS");
  if (folder == nullptr || *folder == '\0') {
    GTEST_SKIP() << "no statements of a Linux build to compare with";
  }
  Open();
  BoxAnswerer boxes;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder) / "logs")) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    UseFiles(entry.path().string(), Path("out.sql"));
    ClickGo();
    EXPECT_EQ(ReadAll(Path("out.sql")), ReadAll((std::filesystem::path(folder) / "linux" / (name + ".sql")).string()));
    ++compared;
  }
  EXPECT_GE(compared, 5);
  EXPECT_TRUE(boxes.Boxes.empty());
}

// Seen from inside the run: the busy state, the percentage shown at once, and
// paint messages handled while input waits.
TEST_F(MainWindow, BusyStateAndRepaintsDuringARun) {
  MemoryFileSystem files;
  files.Log = LongLog();
  TfrmMain& m = Open(files);
  ::SetFocus(m.btGo);
  const std::string fieldBefore = TextOf(m.edInsert);
  struct Seen {
    bool GoEnabled = true, Hourglass = false, GoPainted = false, PercentPainted = false, PanelPainted = false;
    std::string Percent;
  } seen;
  files.BeforeRead = [&](int read) {
    if (read == 1) {
      seen.GoEnabled = ::IsWindowEnabled(m.btGo);
      seen.Hourglass = ::GetCursor() == SystemCursor(IDC_WAIT);
      seen.GoPainted = !::GetUpdateRect(m.btGo, nullptr, FALSE);
      // A window dragged over this one: its paint comes with the next percentage.
      ::InvalidateRect(m.Panel2, nullptr, TRUE);
      // Typing is not taken during the run, nor after it.
      ::PostMessageA(m.edInsert, WM_CHAR, 'x', 0);
    }
    if (read == 3) {
      seen.Percent = TextOf(m.lbPercent);
      seen.PercentPainted = !::GetUpdateRect(m.lbPercent, nullptr, FALSE);
      seen.PanelPainted = !::GetUpdateRect(m.Panel2, nullptr, FALSE);
      EXPECT_EQ(TextOf(m.edInsert), fieldBefore);
    }
  };
  ClickGo();
  EXPECT_FALSE(seen.GoEnabled);
  EXPECT_TRUE(seen.Hourglass);
  EXPECT_TRUE(seen.GoPainted);
  EXPECT_TRUE(seen.Percent.size() >= 2 && seen.Percent.back() == '%') << seen.Percent;
  EXPECT_TRUE(seen.PercentPainted);
  EXPECT_TRUE(seen.PanelPainted);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(::GetFocus(), m.btGo);
  Pump(100);
  EXPECT_EQ(TextOf(m.edInsert), fieldBefore);
}

// Clicking into Position, typing and clicking the greyed Go or pressing
// Enter on it while a run lasts: none of it reaches the window once the run
// is over (it would change the field and start a second run over the
// finished file). The window takes input again afterwards.
TEST_F(MainWindow, InputGivenDuringARunIsDroppedAtItsEnd) {
  MemoryFileSystem files;
  files.Log = LongLog();
  TfrmMain& m = Open(files);
  ::SetFocus(m.btGo);
  const auto click = [](HWND control) {
    ::PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ::PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  };
  const auto key = [](HWND control, WPARAM vk, WPARAM character) {
    ::PostMessageA(control, WM_KEYDOWN, vk, 1);
    if (character != 0) ::PostMessageA(control, WM_CHAR, character, 1);
    ::PostMessageA(control, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  };
  bool given = false;  // once: a second run would give it again
  files.BeforeRead = [&](int read) {
    if (read != 1 || given) return;
    given = true;
    click(m.edPosition);
    key(m.edPosition, '7', '7');
    key(m.edPosition, '7', '7');
    click(m.btGo);
    key(m.btGo, VK_RETURN, 0);
    key(m.btGo, VK_SPACE, ' ');
  };
  ClickGo();
  Pump(300);
  EXPECT_EQ(files.InputOpens, 1);
  EXPECT_EQ(files.OutputCreates, 1);
  EXPECT_EQ(TextOf(m.edPosition), "29");
  EXPECT_EQ(files.Written.size(), kLongLogStatements * (kLongLogStatement.size() + 3));
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(::IsWindow(m.Handle()));
  files.BeforeRead = nullptr;
  ::SetFocus(m.btGo);
  Press(VK_RETURN);
  EXPECT_EQ(files.InputOpens, 2);
}

// A close asked by a key during the run (Alt+F4) waits for its end, as one
// asked by the system does, though the key itself is dropped.
TEST_F(MainWindow, AltF4DuringARunClosesTheWindowAfterIt) {
  MemoryFileSystem files;
  files.Log = LongLog();
  TfrmMain& m = Open(files);
  files.BeforeRead = [&](int read) {
    if (read == 1) ::PostMessageA(m.btGo, WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(0x20000001u));
  };
  ClickGo();
  EXPECT_EQ(files.Written.size(), kLongLogStatements * (kLongLogStatement.size() + 3));
  PumpUntil([&] { return !::IsWindow(m.Handle()); });
  EXPECT_FALSE(::IsWindow(m.Handle()));
}

TEST_F(MainWindow, CloseAskedDuringARunTakesEffectAfterIt) {
  MemoryFileSystem files;
  files.Log = LongLog();
  TfrmMain& m = Open(files);
  bool openDuringRun = true;
  files.BeforeRead = [&](int read) {
    if (read == 1) ::SendMessageA(m.Handle(), WM_CLOSE, 0, 0);
    if (read == 2) ::PostMessageA(m.Handle(), WM_CLOSE, 0, 0);
    if (read >= 1) openDuringRun = openDuringRun && ::IsWindow(m.Handle());
  };
  ClickGo();
  EXPECT_TRUE(openDuringRun);
  // The run went to its end.
  EXPECT_EQ(files.Written.size(), kLongLogStatements * (kLongLogStatement.size() + 3));
  PumpUntil([&] { return !::IsWindow(m.Handle()); });
  EXPECT_FALSE(::IsWindow(m.Handle()));
}

TEST_F(MainWindow, FailureDuringARunToldAfterTheIdleStateIsBack) {
  MemoryFileSystem files;
  files.Log = LongLog();
  files.FailingRead = 3;
  TfrmMain& m = Open(files);
  bool idleWhileShown = false;
  BoxAnswerer boxes([&](const SeenBox&) { idleWhileShown = Idle(); });
  ClickGo();
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  const SeenBox& box = boxes.Boxes[0];
  EXPECT_EQ(box.Text, "Cannot read \"C:\\JDEDEBUG.LOG\": Input/output error.");
  EXPECT_EQ(box.Caption, ApplicationTitle());
  EXPECT_EQ(box.Icon, ::LoadIconA(nullptr, IDI_HAND));
  EXPECT_EQ(box.Buttons, 1);
  EXPECT_EQ(box.Owner, m.Handle());
  EXPECT_TRUE(idleWhileShown);
  EXPECT_FALSE(files.InputOpen);
  EXPECT_FALSE(files.OutputOpen);
}

// Files dropped on a window as the shell drops them: WM_DROPFILES posted
// with the names, wide, in a DROPFILES block of global memory.
HGLOBAL PostDrop(HWND window, const std::vector<std::wstring>& names, POINT at) {
  std::size_t chars = 1;  // the empty name that ends the list
  for (const std::wstring& name : names) chars += name.size() + 1;
  HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  auto* next = reinterpret_cast<wchar_t*>(drop + 1);
  for (const std::wstring& name : names) {
    std::copy(name.begin(), name.end(), next);
    next += name.size() + 1;
  }
  ::GlobalUnlock(block);
  ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  return block;
}

// A log dragged onto the window, over the log's field or the output's: its
// name, of any script, fills the log's field and nothing else happens (no
// run, no box, the other fields as they were). Several files at once, which
// name no one log, change nothing.
TEST_F(MainWindow, AFileDroppedFillsTheLogFieldAndNothingElse) {
  MemoryFileSystem files;
  files.Log = kLog;
  TfrmMain& m = Open(files);
  EXPECT_TRUE(ExStyle(m.Handle()) & WS_EX_ACCEPTFILES);
  BoxAnswerer boxes;
  const std::wstring dropped = L"C:\\logs\\\u65E5\u5FD7 \u017Elu\u0165 JDEDEBUG.LOG";
  const RECT output = RectInParent(m.Panel1);
  PostDrop(m.Handle(), {dropped}, {output.left + 200, output.top + 45});
  Pump(200);
  EXPECT_EQ(WideTextOf(m.edInputFile), dropped);
  EXPECT_EQ(TextOf(m.edOutputFile), "C:\\JDEDEBUG_SQL.LOG");
  EXPECT_EQ(TextOf(m.edPosition), "29");
  EXPECT_EQ(files.InputOpens, 0);
  EXPECT_EQ(files.OutputCreates, 0);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(::GetFocus(), m.btGo);

  PostDrop(m.Handle(), {L"C:\\one.log", L"C:\\two.log"}, {20, 20});
  Pump(200);
  EXPECT_EQ(WideTextOf(m.edInputFile), dropped);
  EXPECT_EQ(files.InputOpens, 0);

  // Go then reads the dropped log.
  ClickGo();
  EXPECT_EQ(files.InputOpens, 1);
  EXPECT_EQ(files.InputPath, Utf8FromWide(dropped));
  EXPECT_EQ(files.Written, kStatements);
  EXPECT_TRUE(boxes.Boxes.empty());
}

// A file dropped while a run lasts is input like a key: dropped at its end.
TEST_F(MainWindow, AFileDroppedDuringARunIsDropped) {
  MemoryFileSystem files;
  files.Log = LongLog();
  TfrmMain& m = Open(files);
  files.BeforeRead = [&](int read) {
    if (read == 1) PostDrop(m.Handle(), {L"C:\\other.log"}, {20, 20});
  };
  ClickGo();
  Pump(300);
  EXPECT_EQ(TextOf(m.edInputFile), "C:\\JDEDEBUG.LOG");
  EXPECT_EQ(files.InputOpens, 1);
  EXPECT_EQ(files.Written.size(), kLongLogStatements * (kLongLogStatement.size() + 3));
  EXPECT_TRUE(Idle());
  // And one dropped after it is taken.
  files.BeforeRead = nullptr;
  PostDrop(m.Handle(), {L"C:\\other.log"}, {20, 20});
  Pump(200);
  EXPECT_EQ(TextOf(m.edInputFile), "C:\\other.log");
}

// The task bar shows the application title and the icon through the hidden
// application window that owns the main window.
TEST_F(MainWindow, ApplicationWindowCarriesTitleAndIcon) {
  TfrmMain& m = Open();
  HWND application = ApplicationWindow();
  EXPECT_EQ(::GetWindow(m.Handle(), GW_OWNER), application);
  // This program is "WindowTests.Main.exe": cut at the first full stop, lower case after the first letter.
  EXPECT_EQ(ApplicationTitle(), "Windowtests");
  EXPECT_EQ(TextOf(application), "Windowtests");
  EXPECT_NE(::GetClassLongPtrA(application, GCLP_HICON), 0);
  EXPECT_TRUE(::IsWindowVisible(application));
  RECT r;
  ::GetClientRect(application, &r);
  EXPECT_TRUE(::IsRectEmpty(&r));
  // The main window, having a dialog border, shows no icon of its own.
  EXPECT_EQ(::GetClassLongPtrA(m.Handle(), GCLP_HICON), 0);
  EXPECT_EQ(::SendMessageA(m.Handle(), WM_GETICON, ICON_SMALL, 0), 0);
}

}  // namespace
}  // namespace corvalen::win32
