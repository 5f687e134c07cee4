#include "Main.h"

#include <shellapi.h>

#include <vector>

#include "About.h"
#include "Application.h"
#include "Controls.h"
#include "GoCommand.h"
#include "Layouts.h"
#include "Placement.h"
#include "Progress.h"
#include "WindowsText.h"

namespace corvalen::win32 {

bool FirstActivation = true;
TfrmMain* frmMain = nullptr;

namespace {

constexpr char kMainClass[] = "TfrmMain";
// Posted at an activation, so that the About window's modal loop starts once
// the activation is complete.
constexpr UINT kFormActivate = WM_APP + 1;

std::string Text(HWND control) {
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A file name's field: UTF-16, handed on as UTF-8.
std::string FileNameText(HWND control) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Utf8FromWide(text);
}

void RegisterMainClass() {
  static const bool registered = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;  // replaced per window once it exists
    c.hInstance = ::GetModuleHandleA(nullptr);
    c.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = kMainClass;
    return ::RegisterClassA(&c) != 0;
  }();
  (void)registered;
}

}  // namespace

// The Go command's outcomes as this window shows them.
class TfrmMain::GoOutcomes final : public GoFrontEnd {
 public:
  explicit GoOutcomes(TfrmMain& window) : w_(window) {}

  void Refused(Refusal refusal, const std::string& /*cause*/) override { w_.ShowError(RefusalMessage(refusal)); }

  void Busy(bool busy) override {
    if (busy) {
      goHadFocus_ = ::GetFocus() == w_.btGo;
      w_.running_ = true;
      SetScreenCursor(::LoadCursorA(nullptr, IDC_WAIT));
      ::EnableWindow(w_.btGo, FALSE);
      ::RedrawWindow(w_.btGo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    } else {
      w_.DropHeldInput();
      SetScreenCursor(nullptr);
      w_.progress_.Clear();
      ::SetWindowTextA(w_.lbPercent, "");
      ::EnableWindow(w_.btGo, TRUE);
      // Disabling Go took the focus from it; Enter and Space start the next run.
      if (goHadFocus_) {
        if (::GetActiveWindow() == w_.handle_)
          ::SetFocus(w_.btGo);
        else
          w_.focus_ = w_.btGo;
      }
      w_.running_ = false;
    }
  }

  corvalen::ProgressReceiver Progress() override {
    // Repeats of a text only let the paints through now and then: one call
    // does that for all of them.
    return {[this](const std::string& text) { w_.ShowProgress(text); },
            [this](const std::string& text, std::size_t) { w_.ShowProgress(text); }};
  }

  void Failed(const std::string& text) override { ShowFailure(w_.handle_, text); }

 private:
  TfrmMain& w_;
  bool goHadFocus_ = false;
};

TfrmMain::TfrmMain(FileSystem& files) : files_(files) {
  RegisterMainClass();
  const Layout& layout = MainLayout();
  handle_ = ::CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, kMainClass, layout.Caption,
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS, kMainLeft, kMainTop, 0, 0,
                              ApplicationWindow(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ::SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TfrmMain::WindowProc));
  SetClientSize(handle_, layout);
  PlaceOnScreen();

  KeepMoveAndClose(handle_);

  const std::vector<HWND> c = CreateComponents(handle_, layout);
  namespace m = MainIndex;
  btGo = c[m::btGo], Panel1 = c[m::Panel1], lbInputFile = c[m::lbInputFile], edInputFile = c[m::edInputFile];
  lbOutput = c[m::lbOutput], edOutputFile = c[m::edOutputFile], Panel2 = c[m::Panel2];
  lbInsert = c[m::lbInsert], edInsert = c[m::edInsert], edUpdate = c[m::edUpdate], lbUpdate = c[m::lbUpdate];
  edDELETE = c[m::edDELETE], lbDelete = c[m::lbDelete], lbPosition = c[m::lbPosition];
  edPosition = c[m::edPosition], lbSeparator = c[m::lbSeparator], edSeparator = c[m::edSeparator];
  lbPercent = c[m::lbPercent];
  focus_ = btGo;
  // A log dragged from a file manager lands in the log's field.
  ::DragAcceptFiles(handle_, TRUE);
}

void TfrmMain::PlaceOnScreen() {
  RECT frame;
  ::GetWindowRect(handle_, &frame);
  RECT area;
  if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return;
  const ScreenRect placed = KeepOnScreen({kMainLeft, kMainTop, frame.right - frame.left, frame.bottom - frame.top},
                                         {area.left, area.top, area.right - area.left, area.bottom - area.top});
  ::SetWindowPos(handle_, nullptr, placed.Left, placed.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TfrmMain::~TfrmMain() {
  if (::IsWindow(handle_)) {
    ::SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    ::DestroyWindow(handle_);
  }
}

LRESULT CALLBACK TfrmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TfrmMain*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcA(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT TfrmMain::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Enter and Esc in a field come as IDOK and IDCANCEL: nothing is bound to them.
      if (reinterpret_cast<HWND>(lParam) == btGo && HIWORD(wParam) == BN_CLICKED) btGoClick();
      return 0;
    case WM_DRAWITEM:
      DrawBitmapButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_SETCURSOR:
      if (ShowScreenCursor()) return TRUE;
      if (reinterpret_cast<HWND>(wParam) == btGo && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focused = ::GetFocus();
        if (focused != nullptr && ::IsChild(handle_, focused)) focus_ = focused;
      } else {
        if (!::IsIconic(handle_) && ::IsWindow(focus_) && ::IsWindowEnabled(focus_)) ::SetFocus(focus_);
        ::PostMessageA(handle_, kFormActivate, 0, 0);
      }
      return 0;
    case kFormActivate:
      FormActivate();
      return 0;
    case WM_DROPFILES:
      FilesDropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_CLOSE:
      // A close asked for while a run lasts waits for its end.
      if (running_) {
        closeAsked_ = true;
        return 0;
      }
      ::DestroyWindow(handle_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(handle_, message, wParam, lParam);
}

bool TfrmMain::PreTranslate(MSG& message) {
  if (message.hwnd != handle_ && !::IsChild(handle_, message.hwnd)) return false;
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && message.hwnd == btGo) {
    const bool repeated = (message.lParam & (1 << 30)) != 0;
    const bool modified = ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0;
    if (!repeated && !modified) btGoClick();
    return true;
  }
  // The wide call, so that characters typed into the file names' fields
  // reach them whole.
  return ::IsDialogMessageW(handle_, &message) != 0;
}

void TfrmMain::FormActivate() {
  if (FirstActivation && frmAbout != nullptr) {
    // Cleared before the modal display: its end activates this window again.
    FirstActivation = false;
    frmAbout->ShowModal();
  }
  FirstActivation = false;
}

void TfrmMain::FilesDropped(HDROP drop) {
  // One file fills the log's field, and that is all: no run starts. Several
  // files name no one log, and a run takes no input.
  if (!running_ && ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    std::wstring name(static_cast<std::size_t>(::DragQueryFileW(drop, 0, nullptr, 0)) + 1, L'\0');
    name.resize(::DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size())));
    ::SetWindowTextW(edInputFile, name.c_str());
  }
  ::DragFinish(drop);
}

void TfrmMain::btGoClick() {
  SettingsTexts texts;
  texts.InputFileName = FileNameText(edInputFile);
  texts.OutputFileName = FileNameText(edOutputFile);
  texts.InsertPrefix = Text(edInsert);
  texts.UpdatePrefix = Text(edUpdate);
  texts.DeletePrefix = Text(edDELETE);
  texts.Position = Text(edPosition);
  texts.Separator = Text(edSeparator);
  GoOutcomes outcomes(*this);
  GoCommand(texts, files_, outcomes);
  if (closeAsked_) {
    closeAsked_ = false;
    ::PostMessageA(handle_, WM_CLOSE, 0, 0);
  }
}

void TfrmMain::ShowProgress(const std::string& text) {
  switch (progress_.Next(text)) {
    case ProgressThrottle::Step::Skip: return;
    case ProgressThrottle::Step::Show:
      ::SetWindowTextA(lbPercent, text.c_str());
      ::UpdateWindow(lbPercent);
      break;
    case ProgressThrottle::Step::Refresh: break;
  }
  HandlePaintMessages();
}

void TfrmMain::HandlePaintMessages() {
  // Only paint messages: the input waits in the queue until the run is over.
  // Bounded, in case a window keeps asking to be painted.
  MSG message;
  for (int i = 0; i < 256 && ::PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
    ::DispatchMessageA(&message);
}

void TfrmMain::DropHeldInput() {
  // Keys and clicks given while the run lasted waited in the queue. They are
  // not for the window as it is now: typed into a field, or on Go once it is
  // enabled again, they would change the settings and start a second run.
  // A close they asked for (Alt+F4, the close box) still counts.
  const auto ours = [this](HWND w) { return w == handle_ || ::IsChild(handle_, w); };
  MSG message;
  while (::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && ours(message.hwnd)) closeAsked_ = true;
  }
  while (::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  while (::PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
    if (message.message == WM_NCLBUTTONDOWN && message.wParam == HTCLOSE && message.hwnd == handle_)
      closeAsked_ = true;
  }
  // A file dropped meanwhile, like a key, is not for the window as it is now.
  while (::PeekMessageW(&message, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE))
    ::DragFinish(reinterpret_cast<HDROP>(message.wParam));
}

const char* TfrmMain::Hint(HWND control) const {
  const int index = ::GetDlgCtrlID(control) - kFirstControlId;
  const Layout& layout = MainLayout();
  if (!::IsChild(handle_, control) || index < 0 || index >= static_cast<int>(layout.Components.size()))
    return nullptr;
  return layout.Components[static_cast<std::size_t>(index)].Hint;
}

void TfrmMain::ShowError(const char* message) {
  ::MessageBoxA(handle_, message, "Error", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace corvalen::win32
