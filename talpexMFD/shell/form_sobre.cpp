/*
 * Builds the about dialog: a fixed-size, modal window on a white background with a painted logo at
 * the top left and lines of text placed at fixed pixel positions beside and below it. Line makes
 * each text label with its own size, weight and colour, and MakerLogo paints the logo into a
 * transparent pixmap whose shapes all scale with the size asked for.
 */
#include "form_sobre.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace talpex::shell {
namespace {

// Each label is a child of parent, which owns it; a pointSize of 0 keeps the label's default size,
// and adjustSize fits the label to its text because no layout sizes it.
QLabel* Line(QWidget* parent, const QString& text, int x, int y, const QColor& color,
             int pointSize = 0, bool bold = false) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  if (pointSize > 0) font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->move(x, y);
  label->adjustSize();
  return label;
}

}  // namespace

// Every coordinate is a fraction of size, so the drawing scales: at 72 the corner radius is 72 ×
// 0.18 = 12.96 px and the strip runs from x 7.2 over 57.6 px at y 63.36, 3.6 px high.
QPixmap MakerLogo(int size) {
  QPixmap pixmap(size, size);
  // The transparent fill leaves the corners outside the rounded square showing whatever lies
  // behind the pixmap.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x8b, 0x0a, 0x1a));
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
  // A white V with a paper strip through it.
  QPainterPath v;
  v.moveTo(s * 0.16, s * 0.20);
  v.lineTo(s * 0.34, s * 0.20);
  v.lineTo(s * 0.50, s * 0.62);
  v.lineTo(s * 0.66, s * 0.20);
  v.lineTo(s * 0.84, s * 0.20);
  v.lineTo(s * 0.58, s * 0.84);
  v.lineTo(s * 0.42, s * 0.84);
  v.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(v);
  p.setBrush(QColor(0xff, 0xd7, 0x00));
  // Drawn after the V, so the strip lies over it.
  p.drawRect(QRectF(s * 0.10, s * 0.88, s * 0.80, s * 0.05));
  return pixmap;
}

TFormSobre::TFormSobre(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("FormSobre"));
  setWindowTitle(QStringLiteral("Sobre"));
  setModal(true);
  // The labels are placed with move() and no layout, so the window keeps this exact size for them
  // to fit.
  setFixedSize(373, 172);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("Logo"));
  // The pixmap is drawn at the label's own 72 px, so it is shown unscaled.
  logo->setPixmap(MakerLogo(72));
  logo->setGeometry(12, 12, 72, 72);

  // The text column starts at 100, to the right of the logo, which ends at 12 + 72 = 84.
  const int x = 100;
  Line(this, QStringLiteral("TALPEX - MFD"), x, 10, Qt::black, 14, true);
  Line(this, QStringLiteral("Aplicativo para Teste do ECF  "), x, 38, Qt::black);
  Line(this, QStringLiteral("Linha Kova - firmware 2.10 a 2.16"), x, 60, Qt::black);
  Line(this, QStringLiteral("Linha Pirel - firmware 3.02 a 3.08"), x, 78, Qt::black);
  Line(this, QStringLiteral("Linha QX (MFD) - firmware 1.00 a 1.14"), x, 96, QColor(0x80, 0, 0));
  Line(this, QStringLiteral("Velto Equipamentos Fiscais Ltda."), 12, 128, Qt::blue);
  Line(this, QStringLiteral("© 2004-2008 Todos os direitos reservados"), 12, 146, Qt::blue);
}

}  // namespace talpex::shell
