#include "widgets/set_image.h"

#include "widgets/app_cursor.h"

#include <QMouseEvent>
#include <QTimer>

TSetImage::TSetImage(QWidget* parent) : QLabel(parent) {
    FClickTimer = new QTimer(this);
    FClickTimer->setObjectName(QStringLiteral("timClick"));
    FClickTimer->setInterval(100);
    FClickTimer->setTimerType(Qt::PreciseTimer); // a coarse timer may click up to 5% early
    connect(FClickTimer, &QTimer::timeout, this, &TSetImage::clicked);
}

TSetImage::~TSetImage() {
    AppCursor::Release(this);
}

int TSetImage::DelayBeforeClick() const {
    return FClickTimer->interval();
}

void TSetImage::SetDelayBeforeClick(int ms) {
    FClickTimer->setInterval(ms);
}

void TSetImage::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    AppCursor::Set(Qt::PointingHandCursor, this);
    FClickTimer->start();
}

void TSetImage::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    StopClicking();
}

void TSetImage::hideEvent(QHideEvent* event) {
    // A picture that goes out of sight stops clicking and gives the cursor back.
    QLabel::hideEvent(event);
    StopClicking();
}

void TSetImage::StopClicking() {
    AppCursor::Release(this);
    FClickTimer->stop();
}

void TSetImage::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TSetImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    event->accept();
    if (click)
        emit clicked();
}
