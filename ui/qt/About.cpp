#include "About.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "Application.h"

namespace corvalen {

TfrmAbout* frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  // The picture's last row lies outside the image and is never shown: cut
  // off here, it cannot show through the box's edge at any scale either.
  Image1->setPixmap(Image1->pixmap().copy(0, 0, Image1->width(), Image1->height()));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(293, 97);
  setFont(WindowFont());
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  for (QLabel* label : {Label1, Label2, Label3, Label4}) label->adjustSize();
}

void TfrmAbout::CentreOn(const QScreen& screen, const QMargins& frame) {
  QRect outer(QPoint(), size().grownBy(frame));
  outer.moveCenter(screen.geometry().center());
  move(outer.topLeft());  // a window's position is its frame's
  centredOn_ = &screen;
}

void TfrmAbout::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Once up, its own frame is known: centred again by it, should it differ.
  QTimer::singleShot(0, this, [this] {
    const QRect frame = frameGeometry();
    if (centredOn_ != nullptr && frame != geometry())
      CentreOn(*centredOn_, QMargins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                                     frame.right() - geometry().right(), frame.bottom() - geometry().bottom()));
  });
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
