// What the program entry does besides running the event loop, kept here so
// that the tests can go through the same steps.
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

namespace corvalen {

// The executable's file name without its folder, cut at its first full stop,
// every character after the first in lower case ("C:\\TOOLS\\TOOL.EXE" gives
// "Tool").
QString ApplicationTitle(const QString& executablePath);

// The title of this process.
QString ApplicationTitle();

// A failure's text as the user is shown it: a full stop is added unless the
// text ends in one or in a character of lower code.
std::string FailureText(std::string_view text);

// The windows' font, "MS Sans Serif" 11 pixels high, with a stand-in of
// like metrics where the system lacks it.
QFont WindowFont();

// The application's icon, for the task bar and the task switcher.
void SetApplicationIcon();

// Creates frmMain, then frmAbout hidden. The caller shows frmMain and runs
// the event loop; DestroyForms ends both.
void CreateForms();
void DestroyForms();

}  // namespace corvalen
