/*
 * Holds the two windows' contents as constant tables, handed out by reference. A row's position is
 * its identity: the index enums, the Parent fields, the control identifiers and the creation order
 * depend on it, so a row can't be moved without changing the enum in Layouts.h as well.
 */
#include "Layouts.h"

#include <iterator>

namespace corvalen::win32 {
namespace {

// Tab order follows this order: Go first, then the fields of Panel1, then
// those of Panel2. The labels' widths are their captions' in the font.
constexpr Component kMain[] = {
    {"btGo", Kind::BitmapButton, -1, 144, 240, 75, 25, "Go"},
    {"Panel1", Kind::Panel, -1, 8, 8, 345, 73, ""},
    {"lbInputFile", Kind::Label, MainIndex::Panel1, 16, 16, 103, 13, "JDE Debug file name:", nullptr, true},
    {"edInputFile", Kind::FileNameEdit, MainIndex::Panel1, 128, 12, 201, 21, "C:\\JDEDEBUG.LOG"},
    {"lbOutput", Kind::Label, MainIndex::Panel1, 16, 40, 80, 13, "Output file name:", nullptr, true},
    {"edOutputFile", Kind::FileNameEdit, MainIndex::Panel1, 128, 36, 201, 21, "C:\\JDEDEBUG_SQL.LOG"},
    {"Panel2", Kind::Panel, -1, 8, 88, 345, 145, ""},
    {"lbInsert", Kind::Label, MainIndex::Panel2, 16, 16, 93, 13, "INSERT starts with:", nullptr, true},
    {"edInsert", Kind::Edit, MainIndex::Panel2, 128, 12, 201, 21, "INSERT INTO TESTDTA.F"},
    {"lbUpdate", Kind::Label, MainIndex::Panel2, 16, 40, 97, 13, "UPDATE starts with:", nullptr, true},
    {"edUpdate", Kind::Edit, MainIndex::Panel2, 128, 36, 201, 21, "UPDATE TESTDTA.F"},
    {"lbDelete", Kind::Label, MainIndex::Panel2, 16, 64, 95, 13, "DELETE starts with:", nullptr, true},
    {"edDELETE", Kind::Edit, MainIndex::Panel2, 128, 60, 201, 21, "DELETE FROM TESTDTA.F"},
    {"lbPosition", Kind::Label, MainIndex::Panel2, 16, 88, 72, 13, "Position of text:", nullptr, true},
    {"edPosition", Kind::Edit, MainIndex::Panel2, 128, 84, 33, 21, "29",
     "Position in lines where the SQL commands start (1-based)"},
    {"lbSeparator", Kind::Label, MainIndex::Panel2, 16, 112, 90, 13, "Separator of SQLs:", nullptr, true},
    {"edSeparator", Kind::Edit, MainIndex::Panel2, 128, 108, 33, 21, ";",
     "This text will be added after each SQL command on output"},
    {"lbPercent", Kind::Label, -1, 280, 240, 73, 13, "", nullptr, false, true},
};
// Catches a row added or removed on one side only. Two rows swapped still compile, and the window
// would then hold the wrong handles.
static_assert(std::size(kMain) == MainIndex::Count);

constexpr Component kAbout[] = {
    {"Image1", Kind::Image, -1, 8, 8, 105, 81, ""},
    {"Label1", Kind::Label, -1, 144, 16, 107, 13, "Corvalen", nullptr, true, false, true},
    {"Label2", Kind::Label, -1, 144, 32, 109, 13, "\xC2\xA9 2026 the Corvalen authors", nullptr, true},
    {"Label3", Kind::Label, -1, 144, 48, 114, 13, "Contact: the project's issues", nullptr, true},
    {"Label4", Kind::Label, -1, 144, 64, 129, 13, "No web site yet", nullptr, true},
};
static_assert(std::size(kAbout) == AboutIndex::Count);

// The width is Panel1's 8 + 345 and a right margin of 8. Components outside this area would be cut
// off, as the window is sized from these numbers and not from its contents.
constexpr Layout kMainLayout{"Corvalen", 361, 270, kMain};
constexpr Layout kAboutLayout{"About", 293, 97, kAbout};

}  // namespace

// The tables have static storage, so the reference and the span inside it stay valid for the whole
// run.
const Layout& MainLayout() { return kMainLayout; }
const Layout& AboutLayout() { return kAboutLayout; }

}  // namespace corvalen::win32
