#include "widgets/animated_panel.h"

#include "widgets/app_cursor.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>

TAnimatedPanel::TAnimatedPanel(QWidget* parent) : QFrame(parent) {
    PointerPosition = [] { return QCursor::pos(); };
    FAnimationTimer = new QTimer(this);
    FAnimationTimer->setInterval(50);
    connect(FAnimationTimer, &QTimer::timeout, this, &TAnimatedPanel::AnimationTick);
    FIdleTimer = new QTimer(this);
    FIdleTimer->setInterval(1000);
    FIdleTimer->setTimerType(Qt::PreciseTimer); // it counts idle seconds
    connect(FIdleTimer, &QTimer::timeout, this, &TAnimatedPanel::IdleTick);
    FLastMousePos = PointerPosition();
    if (parent)
        parent->installEventFilter(this);
    WatchWindow();
}

TAnimatedPanel::~TAnimatedPanel() {
    FAnimationTimer->stop();
    FIdleTimer->stop();
    AppCursor::Release(this);
}

void TAnimatedPanel::SetPanelKind(TPanelKind kind) {
    FKind = kind;
    Dock();
    FFullHeight = height();
    FFullWidth = width();
}

void TAnimatedPanel::Loaded() {
    WatchWindow();
    FIdleTimer->start();
}

void TAnimatedPanel::IdleTick() {
    if (!ssAutomatic)
        return;
    const QPoint now = PointerPosition();
    if (now == FLastMousePos) {
        ++FIdleCount;
        if (FIdleCount >= ssIdleSeconds) {
            FDirection = 0;
            FAnimationTimer->start();
            FIdleCount = 0;
        }
    } else if (FoldingSize() < FullFoldingSize() || FKind == pkNone) {
        // Moved: unfold, unless the bar is unfolded already. The idle count stays.
        FDirection = 1;
        FAnimationTimer->start();
    }
    FLastMousePos = now;
}

void TAnimatedPanel::AnimationTick() {
    if (FDirection == 0) {
        if (FKind != pkNone) {
            const int size = std::max(0, FoldingSize() - ssSpeed);
            SetFoldingSize(size);
            if (size == 0)
                FAnimationTimer->stop();
        }
        AppCursor::Set(Qt::BlankCursor, this);
    } else if (FDirection == 1) {
        if (FKind != pkNone) {
            const int size = FoldingSize() + ssSpeed;
            SetFoldingSize(size);
            if (size >= FullFoldingSize())
                FAnimationTimer->stop();
        }
        AppCursor::Release(this);
    } else {
        FAnimationTimer->stop();
    }
}

int TAnimatedPanel::FoldingSize() const {
    return FKind == pkLeft || FKind == pkRight ? width() : height();
}

int TAnimatedPanel::FullFoldingSize() const {
    return FKind == pkLeft || FKind == pkRight ? FFullWidth : FFullHeight;
}

void TAnimatedPanel::SetFoldingSize(int size) {
    if (FKind == pkLeft || FKind == pkRight)
        resize(size, height());
    else
        resize(width(), size);
    Dock();
}

void TAnimatedPanel::Dock() {
    QWidget* parent = parentWidget();
    if (!parent || FKind == pkNone)
        return;
    const QSize area = parent->size();
    switch (FKind) {
    case pkTop:
        setGeometry(0, 0, area.width(), height());
        break;
    case pkBottom:
        setGeometry(0, area.height() - height(), area.width(), height());
        break;
    case pkLeft:
        setGeometry(0, 0, width(), area.height());
        break;
    case pkRight:
        setGeometry(area.width() - width(), 0, width(), area.height());
        break;
    case pkNone:
        break;
    }
}

void TAnimatedPanel::WatchWindow() {
    QWidget* w = window();
    if (w == FWatchedWindow.data())
        return;
    if (FWatchedWindow)
        FWatchedWindow->removeEventFilter(this);
    FWatchedWindow = w;
    if (w && w != this)
        w->installEventFilter(this);
}

bool TAnimatedPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        Dock();
    if (watched == FWatchedWindow.data() &&
        (event->type() == QEvent::Hide || event->type() == QEvent::Close || event->type() == QEvent::Destroy))
        AppCursor::Release(this);
    return QFrame::eventFilter(watched, event);
}

void TAnimatedPanel::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    AppCursor::Release(this);
}
