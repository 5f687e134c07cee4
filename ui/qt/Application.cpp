#include "Application.h"

#include <QApplication>
#include <QIcon>

#include "About.h"
#include "GoCommand.h"
#include "Main.h"

namespace corvalen {

QString ApplicationTitle(const QString& executablePath) {
  return QString::fromLocal8Bit(corvalen::ApplicationTitle(executablePath.toLocal8Bit().toStdString()));
}

QString ApplicationTitle() { return ApplicationTitle(QCoreApplication::applicationFilePath()); }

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
