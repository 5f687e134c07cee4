/*
 * Builds the white, fixed-size About dialog from its generated form and leaves it hidden; Escape
 * is swallowed, since QDialog would otherwise close on it.
 */
#include "About.h"

#include <QKeyEvent>
#include <QLabel>

#include "Application.h"

namespace corvalen {

TfrmAbout* frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(293, 97);
  setFont(WindowFont());
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  // Has to follow setFont: adjustSize measures each caption in the font the label has at that
  // moment.
  for (QLabel* label : {Label1, Label2, Label3, Label4}) label->adjustSize();
}

void TfrmAbout::keyPressEvent(QKeyEvent* e) {
  // Only the close box, the system menu and Alt+F4 close this window.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace corvalen
