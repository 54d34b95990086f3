#include "child/child_form_video.h"

#include "child/child_video_modal.h"
#include "content/content_lists.h"
#include "platform/last_input.h"
#include "platform/system_services.h"
#include "profiles/reg_settings.h"
#include "widgets/base_scrollbox.h"
#include "widgets/child_movie_thumbnail.h"
#include "widgets/nest_base_form.h"
#include "widgets/palette.h"
#include "widgets/set_image.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

QPointer<TfrmChildVideoModal> ThePlayer;

// The scroll pictures: a round button with an arrow, our own artwork.
QPixmap Arrow(bool up, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(64, 42, 38), 2.4));
    p.setBrush(Palette::clrTitleBar);
    p.drawEllipse(QRectF(3, 3, s - 6, s - 6));
    QPainterPath arrow;
    const qreal tip = up ? s * 0.26 : s * 0.74;
    const qreal base = up ? s * 0.62 : s * 0.38;
    arrow.moveTo(s * 0.5, tip);
    arrow.lineTo(s * 0.76, base);
    arrow.lineTo(s * 0.24, base);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(64, 42, 38), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return pixmap;
}

} // namespace

TfrmChildFormVideos::TfrmChildFormVideos(QWidget* parent)
    : QWidget(parent), SystemClass(CurrentWindowsVersionClass()) {
    setObjectName(QStringLiteral("frmChildFormVideos"));
    TickCount = [] { return LastInput::TickCount(); };
    LastInputTick = [] { return LastInput::LastInputTick(); };
    LastInput::Watch();

    pnlBody = TNestBaseForm::MakePanel(this, "pnlBody", Palette::clrBody);
    fScrollBox = new TChildMovieScrollBox(pnlBody);
    fScrollBox->setObjectName(QStringLiteral("fScrollBox"));
    fScrollBox->verticalScrollBar()->setSingleStep(LineIncrement);
    fScrollBox->viewport()->installEventFilter(this);
    Panel2 = TNestBaseForm::MakePanel(pnlBody, "Panel2", Palette::clrBody);
    stImageUp = new TSetImage(Panel2);
    stImageUp->setObjectName(QStringLiteral("stImageUp"));
    stImageUp->setPixmap(Arrow(true, ScrollStripWidth));
    stImageUp->setToolTip(QStringLiteral("Scroll Up."));
    stImageUp->SetDelayBeforeClick(100);
    connect(stImageUp, &TSetImage::clicked, this, &TfrmChildFormVideos::ScrollUp);
    stImageDown = new TSetImage(Panel2);
    stImageDown->setObjectName(QStringLiteral("stImageDown"));
    stImageDown->setPixmap(Arrow(false, ScrollStripWidth));
    stImageDown->setToolTip(QStringLiteral("Scroll Down."));
    stImageDown->SetDelayBeforeClick(100);
    connect(stImageDown, &TSetImage::clicked, this, &TfrmChildFormVideos::ScrollDown);
    installEventFilter(this);

    timAuoPlay = new QTimer(this);
    timAuoPlay->setObjectName(QStringLiteral("timAuoPlay"));
    timAuoPlay->setInterval(1000);
    timAuoPlay->setTimerType(Qt::PreciseTimer); // it counts idle seconds
    connect(timAuoPlay, &QTimer::timeout, this, &TfrmChildFormVideos::AutoPlayTick);
    Layout();
}

TfrmChildFormVideos::~TfrmChildFormVideos() {
    timAuoPlay->stop();
    try {
        EmptyBox();
    } catch (const std::exception&) {
    }
}

void TfrmChildFormVideos::Layout() {
    pnlBody->setGeometry(rect());
    fScrollBox->setGeometry(0, 0, std::max(0, width() - ScrollStripWidth), height());
    Panel2->setGeometry(std::max(0, width() - ScrollStripWidth), 0, ScrollStripWidth, height());
    stImageUp->setGeometry(0, 0, ScrollStripWidth, ScrollStripWidth);
    stImageDown->setGeometry(0, std::max(0, height() - ScrollStripWidth), ScrollStripWidth, ScrollStripWidth);
}

void TfrmChildFormVideos::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void TfrmChildFormVideos::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (FChild && FChild->ViewedTable)
        FChild->ViewedTable->Clear();
    Refill();
}

void TfrmChildFormVideos::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    timAuoPlay->stop();
    EmptyBox();
}

void TfrmChildFormVideos::Refill() {
    EmptyBox();
    if (!FChild || !FChild->AddedTable)
        return;
    TContentTableAdded* approved = FChild->AddedTable.get();
    approved->ScrollBox = fScrollBox;
    approved->OnThumbnailClick = [this](QObject* sender) { Play(sender); };
    Worker.Table = approved;
    Worker.Start();
}

void TfrmChildFormVideos::EmptyBox() {
    Worker.Stop();
    const QList<QWidget*> controls = ChildControls(fScrollBox);
    for (auto it = controls.crbegin(); it != controls.crend(); ++it)
        if (qobject_cast<TChildMovieThumbnail*>(*it))
            delete *it;
    // The approved list no longer shows here.
    if (FChild && FChild->AddedTable && FChild->AddedTable->ScrollBox == fScrollBox) {
        FChild->AddedTable->ScrollBox = nullptr;
        FChild->AddedTable->OnThumbnailClick = nullptr;
    }
}

QList<TBaseContentThumbNail*> TfrmChildFormVideos::Thumbnails() const {
    QList<TBaseContentThumbNail*> thumbnails;
    for (QWidget* control : ChildControls(fScrollBox))
        if (auto* thumbnail = qobject_cast<TChildMovieThumbnail*>(control))
            thumbnails << thumbnail;
    return thumbnails;
}

TfrmChildVideoModal* TfrmChildFormVideos::OpenPlayer() {
    return ThePlayer.data();
}

void TfrmChildFormVideos::Play(QObject* sender) {
    if (ThePlayer)
        return;
    TBaseThumbNail* thumbnail = TBaseThumbNail::OwnerOf(sender);
    auto* content = dynamic_cast<TBaseContentThumbNail*>(thumbnail);
    auto* player = new TfrmChildVideoModal(this);
    ThePlayer = player;
    player->SetChild(FChild);
    player->SetContent(content ? content->Content() : nullptr);
    timAuoPlay->stop();
    auto finish = [&] {
        delete player;
        ThePlayer = nullptr;
        ArmAutoPlay();
    };
    try {
        player->ShowModal();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmChildFormVideos::ArmAutoPlay() {
    if (SystemClass > 3)
        timAuoPlay->start();
}

void TfrmChildFormVideos::AutoPlayTick() {
    const QList<TBaseContentThumbNail*> thumbnails = Thumbnails();
    if (thumbnails.isEmpty())
        return;
    if (LastInput::IdleSeconds(TickCount(), LastInputTick()) < AutoPlayIdleSeconds)
        return;
    const auto highlighted = std::find_if(thumbnails.begin(), thumbnails.end(),
                                          [](const TBaseContentThumbNail* t) { return t->Highlighted(); });
    bool markFirst = highlighted == thumbnails.end();
    if (!markFirst) {
        (*highlighted)->SetHighlighted(false);
        const auto next = highlighted + 1;
        if (next == thumbnails.end()) {
            markFirst = true;
        } else {
            QPointer<TBaseContentThumbNail> playing(*next);
            const bool last = next + 1 == thumbnails.end();
            playing->SetHighlighted(true);
            playing->ThumbClick(playing);
            // Returns when the player has closed. After the last video the first is marked at once.
            markFirst = last;
        }
    }
    if (markFirst) {
        const QList<TBaseContentThumbNail*> now = Thumbnails();
        if (!now.isEmpty())
            now.first()->SetHighlighted(true);
    }
}

void TfrmChildFormVideos::ScrollUp() {
    QScrollBar* bar = fScrollBox->verticalScrollBar();
    bar->setValue(std::max(0, bar->value() - bar->singleStep()));
}

void TfrmChildFormVideos::ScrollDown() {
    QScrollBar* bar = fScrollBox->verticalScrollBar();
    bar->setValue(std::min(bar->maximum(), bar->value() + bar->singleStep()));
}

bool TfrmChildFormVideos::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && (watched == this || watched == fScrollBox->viewport())) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta > 0)
            ScrollUp();
        else if (delta < 0)
            ScrollDown();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
