#include "widgets/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
QPixmap Blank(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QPixmap Artwork::Tick(int size) {
    QPixmap pixmap = Blank(QSize(size, size));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 160, 60), size / 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(size * 0.18, size * 0.55);
    path.lineTo(size * 0.42, size * 0.78);
    path.lineTo(size * 0.84, size * 0.22);
    p.drawPath(path);
    return pixmap;
}

QPixmap Artwork::Cross(int size) {
    QPixmap pixmap = Blank(QSize(size, size));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(210, 40, 40), size / 7.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size * 0.22, size * 0.22), QPointF(size * 0.78, size * 0.78));
    p.drawLine(QPointF(size * 0.78, size * 0.22), QPointF(size * 0.22, size * 0.78));
    return pixmap;
}

QPixmap Artwork::NoEntry(int size) {
    QPixmap pixmap = Blank(QSize(size, size));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 40, 40));
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(size * 0.2, size * 0.42, size * 0.6, size * 0.16));
    return pixmap;
}

QPixmap Artwork::Child(bool girl, const QSize& size) {
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor skin(250, 214, 170);
    const QColor clothes = girl ? QColor(232, 96, 150) : QColor(70, 130, 220);
    const QColor hair = girl ? QColor(150, 80, 30) : QColor(90, 60, 30);
    p.setPen(Qt::NoPen);
    // legs
    p.setBrush(QColor(60, 60, 90));
    p.drawRoundedRect(QRectF(w * 0.36, h * 0.68, w * 0.1, h * 0.28), 3, 3);
    p.drawRoundedRect(QRectF(w * 0.54, h * 0.68, w * 0.1, h * 0.28), 3, 3);
    // body
    p.setBrush(clothes);
    if (girl) {
        QPainterPath dress;
        dress.moveTo(w * 0.5, h * 0.34);
        dress.lineTo(w * 0.74, h * 0.74);
        dress.lineTo(w * 0.26, h * 0.74);
        dress.closeSubpath();
        p.drawPath(dress);
    } else {
        p.drawRoundedRect(QRectF(w * 0.3, h * 0.34, w * 0.4, h * 0.38), 8, 8);
    }
    // arms
    p.setBrush(skin);
    p.drawRoundedRect(QRectF(w * 0.16, h * 0.38, w * 0.12, h * 0.26), 4, 4);
    p.drawRoundedRect(QRectF(w * 0.72, h * 0.38, w * 0.12, h * 0.26), 4, 4);
    // head and hair
    p.setBrush(hair);
    p.drawEllipse(QRectF(w * 0.27, h * 0.02, w * 0.46, h * 0.32));
    p.setBrush(skin);
    p.drawEllipse(QRectF(w * 0.31, h * 0.07, w * 0.38, h * 0.27));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(w * 0.41, h * 0.16, w * 0.04, h * 0.03));
    p.drawEllipse(QRectF(w * 0.55, h * 0.16, w * 0.04, h * 0.03));
    p.setPen(QPen(QColor(180, 60, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(w * 0.42, h * 0.19, w * 0.16, h * 0.08), 200 * 16, 140 * 16);
    return pixmap;
}

QToolButton* Artwork::MakePictureButton(QWidget* parent, const char* name, const QPixmap& picture,
                                        const QString& hint, const QSize& size) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    button->setFixedSize(size);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
