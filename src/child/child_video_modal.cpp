#include "child/child_video_modal.h"

#include "content/content_lists.h"
#include "movie/flash_player_control.h"
#include "profiles/reg_settings.h"
#include "widgets/animated_panel.h"
#include "widgets/artwork.h"
#include "widgets/palette.h"
#include "widgets/set_image.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif

TfrmChildVideoModal::TfrmChildVideoModal(QWidget* owner) : TNestBaseForm(owner) {
    setObjectName(QStringLiteral("frmChildVideoModal"));
    setWindowTitle(QStringLiteral("Bramblenest"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(1024, 768);
    resize(area.width() - 50, area.height() - 50);

    pnlBody = MakePanel(this, "pnlBody", Palette::clrBody);
    pnlBody->setGeometry(rect());

    fFlashPlayerControl = new TFlashPlayerControl(pnlBody);
    fFlashPlayerControl->setObjectName(QStringLiteral("fFlashPlayerControl"));
    fFlashPlayerControl->SetWMode(QStringLiteral("Window"));
    fFlashPlayerControl->SetMenu(true);
    // The page plays by itself and stays the player: no link leads away from it.
    fFlashPlayerControl->SetStayOnMovie(true);

    pnlTitle = new TAnimatedPanel(pnlBody);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->resize(width(), StripHeight);
    pnlTitle->ssSpeed = 49;
    pnlTitle->ssIdleSeconds = 4;
    pnlTitle->ssAutomatic = true;
    pnlTitle->SetPanelKind(pkTop);
    lblVideoTitle = MakeLabel(pnlTitle, "lblVideoTitle", QString(), 19, Palette::clrTitleText);
    lblVideoTitle->setAlignment(Qt::AlignCenter);

    pnlButtons = new TAnimatedPanel(pnlBody);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->resize(width(), StripHeight);
    pnlButtons->ssSpeed = 49;
    pnlButtons->ssIdleSeconds = 4;
    pnlButtons->ssAutomatic = true;
    pnlButtons->SetPanelKind(pkBottom);
    imgClose = new TSetImage(pnlButtons);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setPixmap(Artwork::Cross(41));
    imgClose->setToolTip(QStringLiteral("Close."));
    imgClose->SetDelayBeforeClick(3000);
    imgClose->setGeometry((area.width() - 100) / 2, (StripHeight - 41) / 2, 41, 41);
    connect(imgClose, &TSetImage::clicked, this, &QDialog::close);

    // The player fills what the strips leave, also while they fold away.
    pnlTitle->installEventFilter(this);
    pnlButtons->installEventFilter(this);
    pnlTitle->Loaded();
    pnlButtons->Loaded();

    TimerCloseModal = new QTimer(this);
    TimerCloseModal->setObjectName(QStringLiteral("TimerCloseModal"));
    TimerCloseModal->setInterval(1000);
    TimerCloseModal->setTimerType(Qt::PreciseTimer); // it counts the seconds the child sees
    connect(TimerCloseModal, &QTimer::timeout, this, &TfrmChildVideoModal::Tick);
    LayoutPlayer();
    ApplyColours();
}

TfrmChildVideoModal::~TfrmChildVideoModal() {
    if (FShown && !FClosed)
        Closing();
#ifdef __GLIBC__
    // The page's memory, freed with the player, goes back to the system once the player is gone (tens of MiB
    // that the allocator would otherwise keep for the program).
    QTimer::singleShot(0, QCoreApplication::instance(), [] { malloc_trim(0); });
#endif
}

void TfrmChildVideoModal::ApplyColours() {
    SetBackground(pnlTitle, Palette::clrTitleBar);
    SetTextColour(lblVideoTitle, Palette::clrTitleText);
    SetBackground(pnlBody, Palette::clrBody);
    SetTextColour(pnlBody, Palette::clrBodyText);
    SetBackground(pnlButtons, Palette::clrButtonBar());
}

QString TfrmChildVideoModal::MovieUrl(const TContentField& record) {
    return record.Url + QLatin1String(PlayerQuery);
}

std::int64_t TfrmChildVideoModal::ClosingTick(const QString& durationOrZero) {
    bool ok = false;
    const qlonglong seconds = durationOrZero.trimmed().toLongLong(&ok);
    if (!ok || seconds < 0 || seconds > std::numeric_limits<std::int32_t>::max())
        return ClosingGrace;
    return seconds + ClosingGrace;
}

void TfrmChildVideoModal::showEvent(QShowEvent* event) {
    TNestBaseForm::showEvent(event);
    if (event->spontaneous())
        return;
    FShown = true;
    FClosed = false;
    if (FContent)
        fFlashPlayerControl->SetMovie(MovieUrl(*FContent));
    // The child cannot touch the video.
    fFlashPlayerControl->setCursor(Qt::ArrowCursor);
    fFlashPlayerControl->setEnabled(false);
    lblVideoTitle->setText(FContent ? FContent->Title : QString());
    FTicks = 0;
    FClosingTick = ClosingTick(FContent ? FContent->DurationOrZero() : QStringLiteral("0"));
    TimerCloseModal->start();
}

void TfrmChildVideoModal::Tick() {
    ++FTicks;
    if (FTicks >= FClosingTick)
        close();
}

void TfrmChildVideoModal::resizeEvent(QResizeEvent* event) {
    TNestBaseForm::resizeEvent(event);
    pnlBody->setGeometry(rect());
    LayoutPlayer();
}

bool TfrmChildVideoModal::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == pnlTitle || watched == pnlButtons) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        LayoutPlayer();
    return TNestBaseForm::eventFilter(watched, event);
}

void TfrmChildVideoModal::LayoutPlayer() {
    if (!fFlashPlayerControl || !pnlTitle || !pnlButtons)
        return;
    lblVideoTitle->setGeometry(pnlTitle->rect());
    const int top = pnlTitle->height();
    fFlashPlayerControl->setGeometry(0, top, pnlBody->width(),
                                     std::max(0, pnlBody->height() - top - pnlButtons->height()));
}

void TfrmChildVideoModal::done(int result) {
    if (FShown && !FClosed)
        Closing();
    TNestBaseForm::done(result);
}

void TfrmChildVideoModal::Closing() {
    FClosed = true;
    TimerCloseModal->stop();
    if (FContent && FChild && FChild->ViewedTable)
        FChild->ViewedTable->AddCopy(*FContent);
}
