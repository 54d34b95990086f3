#include "widgets/background_picture.h"

#include <QPaintEvent>
#include <QPainter>

TBackgroundPicture::TBackgroundPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted
}

void TBackgroundPicture::SetPicture(QImage picture) {
    FPicture = picture.format() == QImage::Format_RGB888 || picture.isNull()
                   ? std::move(picture)
                   : std::move(picture).convertToFormat(QImage::Format_RGB888);
    update();
}

void TBackgroundPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect picture = FPicture.rect();
    for (const QRect& area : event->region()) {
        const QRect shown = area & picture;
        if (!shown.isEmpty())
            painter.drawImage(shown.topLeft(), FPicture, shown);
        // Outside the picture: black.
        for (const QRect& rest : QRegion(area).subtracted(QRegion(shown)))
            painter.fillRect(rest, Qt::black);
    }
}
