#include "Application.h"

#include <QApplication>
#include <QIcon>
#include <algorithm>

#include "About.h"
#include "Main.h"

namespace corvalen {

QString ApplicationTitle(const QString& executablePath) {
#ifdef _WIN32
  const qsizetype folderEnd =
      std::max({executablePath.lastIndexOf(u'\\'), executablePath.lastIndexOf(u'/'),
                executablePath.lastIndexOf(u':')});
#else
  const qsizetype folderEnd = executablePath.lastIndexOf(u'/');
#endif
  QString title = executablePath.mid(folderEnd + 1);
  const qsizetype dot = title.indexOf(u'.');
  if (dot >= 0) title.truncate(dot);
  if (title.size() > 1) title = title.left(1) + title.mid(1).toLower();
  return title;
}

QString ApplicationTitle() { return ApplicationTitle(QCoreApplication::applicationFilePath()); }

std::string FailureText(std::string_view text) {
  std::string shown(text);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

QFont WindowFont() {
  static const bool substitutesInstalled = [] {
    // Metric-compatible stand-ins first, so that the captions keep the widths
    // the layout was made for and stay clear of their fields.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"), QStringLiteral("Arial")});
    return true;
  }();
  (void)substitutesInstalled;
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  return font;
}

void SetApplicationIcon() { QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvalen/Corvalen.png"))); }

void CreateForms() {
  frmMain = new TfrmMain();
  // Owned by the main window, so that it stays in front of it.
  frmAbout = new TfrmAbout(frmMain);
}

void DestroyForms() {
  delete frmMain;  // takes frmAbout with it
  frmMain = nullptr;
  frmAbout = nullptr;
}

}  // namespace corvalen
