#include "widgets/base_thumbnail.h"

#include "widgets/palette.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TBaseThumbNail::TBaseThumbNail(QWidget* owner) : QFrame(owner) {
    // The thumbnail: no bevels or border line, a 2-pixel inner border in its own colour, flat.
    setFrameShape(QFrame::NoFrame);
    setFixedSize(ThumbWidth, ThumbHeight);
    SetColour(this, Palette::clrTitleBar);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(2, 2, 2, 2);
    FLayout->setSpacing(0);

    // The title bar, made without a parent, so it never shows on the thumbnail.
    FTitleBar = std::make_unique<QFrame>();
    pnlTitleBar = FTitleBar.get();
    pnlTitleBar->setObjectName(QStringLiteral("pnlTitleBar"));
    pnlTitleBar->setFixedHeight(BarHeight);
    pnlTitleBar->setFrameShape(QFrame::NoFrame);
    SetColour(pnlTitleBar, Palette::clrTitleBar);
    auto* titleLayout = new QVBoxLayout(pnlTitleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    lblTitleBar = new QLabel(QStringLiteral("title"), pnlTitleBar);
    lblTitleBar->setObjectName(QStringLiteral("lblTitleBar"));
    QFont titleFont(QStringLiteral("Trebuchet MS"));
    titleFont.setBold(true);
    lblTitleBar->setFont(titleFont);
    SetFontColour(lblTitleBar, Palette::clrTitleText);
    titleLayout->addWidget(lblTitleBar);

    // The picture panel fills what the bars leave; the picture fills it, stretched.
    pnlPicture = new QFrame(this);
    pnlPicture->setObjectName(QStringLiteral("pnlPicture"));
    pnlPicture->setFrameShape(QFrame::NoFrame);
    SetColour(pnlPicture, Palette::clrTitleBar);
    FLayout->addWidget(pnlPicture, 1);
    auto* pictureLayout = new QVBoxLayout(pnlPicture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    imgPicture = new QLabel(pnlPicture);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    imgPicture->setScaledContents(true);
    imgPicture->setMinimumSize(1, 1);
    imgPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pictureLayout->addWidget(imgPicture);

    timHover = new QTimer(this);
    timHover->setObjectName(QStringLiteral("timHover"));
    timHover->setInterval(1000);
    timHover->setTimerType(Qt::PreciseTimer); // it counts the seconds the pointer rests
    connect(timHover, &QTimer::timeout, this, [this] { HoverTick(timHover); });

    AdoptPart(this);
    AdoptPart(pnlPicture);
    AdoptPart(imgPicture);
}

TBaseThumbNail::~TBaseThumbNail() = default;

QString TBaseThumbNail::Title() const {
    return lblTitleBar->text();
}

void TBaseThumbNail::SetTitle(const QString& title) {
    lblTitleBar->setText(title);
}

void TBaseThumbNail::SetColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(!qobject_cast<QLabel*>(widget));
}

void TBaseThumbNail::SetFontColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void TBaseThumbNail::SetHighlighted(bool h) {
    ApplyHighlight(h);
    const QColor colour = h ? Palette::clrHover : Palette::clrTitleBar;
    SetColour(pnlPicture, colour);
    SetColour(lblTitleBar, colour);
    SetColour(pnlTitleBar, colour);
    SetColour(this, colour);
    FHighlighted = h;
}

TBaseThumbNail* TBaseThumbNail::OwnerOf(QObject* object) {
    for (QObject* o = object; o; o = o->parent())
        if (auto* thumbnail = qobject_cast<TBaseThumbNail*>(o))
            return thumbnail;
    return nullptr;
}

void TBaseThumbNail::PlaceBar(QFrame* bar, bool top) {
    bar->setFixedHeight(BarHeight);
    if (top)
        FLayout->insertWidget(0, bar);
    else
        FLayout->addWidget(bar);
}

void TBaseThumbNail::AdoptPart(QWidget* part, bool clicks) {
    if (std::find(FParts.begin(), FParts.end(), part) == FParts.end()) {
        FParts.push_back(part);
        part->installEventFilter(this);
    }
    if (clicks && std::find(FClickParts.begin(), FClickParts.end(), part) == FClickParts.end())
        FClickParts.push_back(part);
}

bool TBaseThumbNail::PartDragEvent(QWidget*, QEvent*) {
    return false;
}

bool TBaseThumbNail::eventFilter(QObject* watched, QEvent* event) {
    auto* part = qobject_cast<QWidget*>(watched);
    if (!part || std::find(FParts.begin(), FParts.end(), part) == FParts.end())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        // Qt sends one move's leaves and enters one after another; the part under the mouse is known once
        // they are all through.
        if (!FSettlePending) {
            FSettlePending = true;
            QMetaObject::invokeMethod(this, &TBaseThumbNail::SettleHover, Qt::QueuedConnection);
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (PartDragEvent(part, event))
            return true;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            if (std::find(FClickParts.begin(), FClickParts.end(), part) == FClickParts.end())
                return false;
            HandleMouseEvent(part, event);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TBaseThumbNail::HandleMouseEvent(QWidget* part, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return;
    if (event->type() == QEvent::MouseButtonPress) {
        FPressed = part;
        return;
    }
    const bool click = FPressed == part && part->rect().contains(mouse->position().toPoint());
    FPressed = nullptr;
    if (click)
        ThumbClick(part);
}

void TBaseThumbNail::SettleHover() {
    FSettlePending = false;
    // The innermost part the mouse is over.
    QWidget* now = nullptr;
    int nowDepth = -1;
    for (QWidget* part : FParts) {
        if (!part->isVisible() || !part->underMouse())
            continue;
        int depth = 0;
        for (QWidget* w = part; w && w != this; w = w->parentWidget())
            ++depth;
        if (depth > nowDepth) {
            now = part;
            nowDepth = depth;
        }
    }
    if (now == FUnderMouse.data())
        return;
    const bool wasOver = !FUnderMouse.isNull();
    FUnderMouse = now;
    if (wasOver)
        MouseLeave();
    if (!now)
        return;
    MouseEnter();
    // Only the thumbnail the mouse entered last is highlighted among its owner's.
    if (QWidget* owner = parentWidget()) {
        const QObjectList siblings = owner->children();
        for (auto it = siblings.crbegin(); it != siblings.crend(); ++it)
            if (auto* thumbnail = qobject_cast<TBaseThumbNail*>(*it))
                thumbnail->SetHighlighted(false);
    }
    SetHighlighted(true);
}
