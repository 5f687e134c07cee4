// The components the two windows are made of, created from their layouts:
// panels with bevels, labels, edits, the Go button with its glyph, an image.
#pragma once

#include <windows.h>

#include <vector>

#include "Layouts.h"

namespace corvalen::win32 {

// Control identifiers are this plus the component's index in its layout.
constexpr int kFirstControlId = 100;

// The windows' font, "MS Sans Serif" 8 points, plain or bold; made once.
HFONT WindowFont(bool bold = false);

// The height of that font on this screen; 13 pixels at 96 pixels per inch.
int FontHeight();

// A length of the layouts in this screen's pixels: scaled by the font's
// height over its height at 96 pixels per inch.
int Scaled(int pixels);

// Where the layout's component `index` is placed from the top of its
// parent: scaled, except a label's offset from the edit beside it.
int Top(const Layout& layout, std::size_t index);

// Makes `window`'s client area the layout's, scaled, keeping its place.
void SetClientSize(HWND window, const Layout& layout);

// Leaves Move and Close in the window's system menu, with the separator
// between them, and nothing else.
void KeepMoveAndClose(HWND window);

// Creates the layout's components in `window`; their handles, in layout order.
std::vector<HWND> CreateComponents(HWND window, const Layout& layout);

// Draws the Go button: the glyph's image for the button's state 4 pixels left
// of its caption, the two centred together.
void DrawBitmapButton(const DRAWITEMSTRUCT& item);

// The width and height of a caption (UTF-8) in the window font.
SIZE CaptionSize(const char* text, bool bold = false);

}  // namespace corvalen::win32
