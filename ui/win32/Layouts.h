// The two window layouts, in one place: every component with its kind,
// parent, place, size and settings, for 96 pixels per inch and a window font
// 13 pixels high. The windows scale them when the font comes out otherwise.
#pragma once

#include <cstddef>
#include <span>

namespace corvalen::win32 {

// A file name's edit holds UTF-16, so that it takes any name the system can;
// the other texts are 8-bit, in the ANSI code page.
enum class Kind { Panel, Label, Edit, FileNameEdit, BitmapButton, Image };

struct Component {
  const char* Name;
  Kind Type;
  int Parent;  // index of the parent component, -1 for the window
  int Left, Top, Width, Height;
  const char* Text;  // a label's caption in UTF-8, other texts in the ANSI code page
  const char* Hint = nullptr;
  bool AutoSize = false;  // labels that size themselves to their captions
  bool RightAligned = false;
  bool Bold = false;
};

struct Layout {
  const char* Caption;
  int ClientWidth, ClientHeight;
  std::span<const Component> Components;  // in creation order, which is the tab order
};

// Indices into MainLayout().Components and AboutLayout().Components.
namespace MainIndex {
enum : int {
  btGo, Panel1, lbInputFile, edInputFile, lbOutput, edOutputFile, Panel2, lbInsert, edInsert, lbUpdate,
  edUpdate, lbDelete, edDELETE, lbPosition, edPosition, lbSeparator, edSeparator, lbPercent, Count
};
}
namespace AboutIndex {
enum : int { Image1, Label1, Label2, Label3, Label4, Count };
}

const Layout& MainLayout();
const Layout& AboutLayout();

// Where the main window's frame is placed on the screen.
constexpr int kMainLeft = 266;
constexpr int kMainTop = 115;

// The font both windows use, and the height it has at 96 pixels per inch.
constexpr const char* kFontName = "MS Sans Serif";
constexpr int kFontPoints = 8;
constexpr int kDesignFontHeight = 13;

}  // namespace corvalen::win32
