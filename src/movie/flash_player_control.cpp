#include "movie/flash_player_control.h"

#include "movie/invoke_request.h"
#include "movie/lean_painting.h"
#include "movie/web_movie.h"
#include "platform/nest_error.h"

#include <QIODevice>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

TFlashPlayerControl::TFlashPlayerControl(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // The player's menu comes on the right button's release (below), after the owner saw press and release.
    setContextMenuPolicy(Qt::PreventContextMenu);
    FFrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FFrameTimer, &QTimer::timeout, this, &TFlashPlayerControl::AdvanceFrame);
}

TFlashPlayerControl::~TFlashPlayerControl() = default;

void TFlashPlayerControl::LoadMovieStream(QIODevice& stream) {
    LoadMovieStream(stream.readAll());
}

void TFlashPlayerControl::LoadMovieStream(const QByteArray& bytes) {
    // Parsing copies everything out of the bytes: nothing refers to the caller's memory afterwards.
    auto player = std::make_unique<TMoviePlayer>(MovieFormat::Read(bytes));
    ReplacePlayer(std::move(player));
}

void TFlashPlayerControl::LoadMovie(int level, QIODevice& stream) {
    if (level != 0)
        throw ENestError(QStringLiteral("Only level 0 can take a movie."));
    LoadMovieStream(stream);
}

void TFlashPlayerControl::ReplacePlayer(std::unique_ptr<TMoviePlayer> player) {
    if (FWebView) {
        delete FWebView;
        FWebView = nullptr;
        FMovieUrl.clear();
    }
    FWebError.clear();
    FPlayer = std::move(player);
    FFrameTimer.setInterval(FPlayer ? std::max(1, 1000 / FPlayer->Movie().FrameRate) : 1000);
    FPlaying = FPlayer != nullptr; // a loaded movie plays
    UpdateTimer();
    update();
}

void TFlashPlayerControl::SetMovie(const QString& url) {
    const QUrl address(url);
    ReplacePlayer(nullptr);
    FMovieUrl = url;
    // Only web pages are shown; anything else leaves the player empty.
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return;
    // The browser engine is loaded with the first page.
    const TWebMovieApi* api = LoadWebMovieApi(&FWebError);
    if (!api) {
        update(); // the reason is drawn in place of the page
        return;
    }
    FWebView = api->CreateView(this, address, FStayOnMovie, PlayerReferrer);
    FWebView->setGeometry(rect());
    ApplyWebSettings();
    FWebView->show();
    FPlaying = true;
}

void TFlashPlayerControl::ApplyWebSettings() {
    if (FWebView)
        LoadWebMovieApi(nullptr)->ApplySettings(FWebView, FAllowFullscreen, FStandartMenu);
}

void TFlashPlayerControl::Play() {
    SetPlaying(true);
}

void TFlashPlayerControl::StopPlay() {
    SetPlaying(false);
}

void TFlashPlayerControl::SetPlaying(bool v) {
    FPlaying = v;
    UpdateTimer();
}

void TFlashPlayerControl::UpdateTimer() {
    // The timer runs only while something animates.
    if (FPlaying && FPlayer && FPlayer->IsPlaying()) {
        if (!FFrameTimer.isActive())
            FFrameTimer.start();
    } else {
        FFrameTimer.stop();
    }
}

void TFlashPlayerControl::AdvanceFrame() {
    if (!FPlayer) {
        UpdateTimer();
        return;
    }
    // Only where the moving instances were and are now is drawn again.
    const QTransform stage = StageTransform(FPlayer->Movie().Stage, QSizeF(size()), FScale);
    const QRectF before = FPlayer->PlayingBounds();
    if (FPlayer->Tick(FLoop)) {
        const QRectF moved = stage.mapRect(before.united(FPlayer->PlayingBounds()));
        update(moved.toAlignedRect().adjusted(-2, -2, 2, 2) & rect());
    }
    UpdateTimer();
}

QString TFlashPlayerControl::CallMovieFunction(const QString& request) {
    if (!FPlayer)
        return QString();
    const std::optional<TInvokeRequest> call = InvokeRequest::Parse(request);
    if (call && FPlayer->Call(call->Name, call->Arguments)) {
        UpdateTimer();
        update();
    }
    return QString();
}

int TFlashPlayerControl::ClipFrame(const QString& instance) const {
    return FPlayer ? FPlayer->InstanceFrame(instance).value_or(0) : 0;
}

QRectF TFlashPlayerControl::ClipBounds(const QString& instance) const {
    if (!FPlayer)
        return QRectF();
    const QRectF bounds = FPlayer->InstanceBounds(instance);
    if (bounds.isEmpty())
        return QRectF();
    return StageTransform(FPlayer->Movie().Stage, QSizeF(size()), FScale).mapRect(bounds);
}

QTransform TFlashPlayerControl::StageTransform(const QSize& stage, const QSizeF& area, const QString& scale) {
    if (stage.isEmpty() || area.isEmpty())
        return QTransform();
    const qreal sx = area.width() / stage.width();
    const qreal sy = area.height() / stage.height();
    if (scale.compare(QLatin1String("ExactFit"), Qt::CaseInsensitive) == 0)
        return QTransform::fromScale(sx, sy);
    qreal s = std::min(sx, sy); // ShowAll and anything unknown
    if (scale.compare(QLatin1String("NoBorder"), Qt::CaseInsensitive) == 0)
        s = std::max(sx, sy);
    else if (scale.compare(QLatin1String("NoScale"), Qt::CaseInsensitive) == 0)
        s = 1;
    const qreal dx = (area.width() - stage.width() * s) / 2;
    const qreal dy = (area.height() - stage.height() * s) / 2;
    return QTransform(s, 0, 0, s, dx, dy);
}

bool TFlashPlayerControl::Antialiased() const {
    return FQuality != 0 && FQuality2.compare(QLatin1String("Low"), Qt::CaseInsensitive) != 0;
}

void TFlashPlayerControl::PaintMovie(QPainter& painter, const QSizeF& area) const {
    if (!FPlayer)
        return;
    painter.setRenderHint(QPainter::Antialiasing, Antialiased());
    painter.setClipRect(QRectF(QPointF(0, 0), area));
    painter.setTransform(StageTransform(FPlayer->Movie().Stage, area, FScale));
    FPlayer->Render(painter);
}

QImage TFlashPlayerControl::RenderMovie(const QSize& size) const {
    return LeanPainting::PaintPicture(size, QImage::Format_ARGB32_Premultiplied, Qt::transparent,
                                      [&](QPainter& painter) { PaintMovie(painter, QSizeF(size)); });
}

void TFlashPlayerControl::paintEvent(QPaintEvent*) {
    if (FWebView)
        return;
    QPainter painter(this);
    if (!FWebError.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, FWebError);
        return;
    }
    if (FWMode.compare(QLatin1String("Transparent"), Qt::CaseInsensitive) != 0) {
        QColor background = Qt::white;
        if (FBackgroundColor >= 0)
            background = QColor::fromRgb(static_cast<QRgb>(FBackgroundColor) | 0xFF000000u);
        else if (FPlayer)
            background = FPlayer->Movie().Background;
        painter.fillRect(rect(), background);
    }
    if (FPlaying && FPlayer && FPlayer->IsPlaying())
        PaintPlayingMovie(painter);
    else
        PaintMovie(painter, QSizeF(size()));
}

void TFlashPlayerControl::PaintPlayingMovie(QPainter& painter) {
    const std::size_t still = FPlayer->StillBase();
    const QTransform stage = StageTransform(FPlayer->Movie().Stage, QSizeF(size()), FScale);
    const qreal ratio = devicePixelRatioF();
    QString key = QStringLiteral("%1x%2@%3 %4 %5:")
                      .arg(width())
                      .arg(height())
                      .arg(ratio)
                      .arg(FScale)
                      .arg(Antialiased());
    for (int frame : FPlayer->StillFrames())
        key += QString::number(frame) + QLatin1Char(',');
    if (still > 0 && key != FStillKey) {
        FStillPicture = QImage(); // the old one goes before the new one is made
        FStillPicture = LeanPainting::PaintPicture((QSizeF(size()) * ratio).toSize(),
                                                   QImage::Format_ARGB32_Premultiplied, Qt::transparent,
                                                   [&](QPainter& p) {
                                                       p.setRenderHint(QPainter::Antialiasing, Antialiased());
                                                       p.setClipRect(rect());
                                                       p.setTransform(stage);
                                                       FPlayer->RenderInstances(p, 0, still);
                                                   },
                                                   ratio);
        FStillKey = key;
    }
    if (still > 0)
        painter.drawImage(0, 0, FStillPicture);
    painter.setRenderHint(QPainter::Antialiasing, Antialiased());
    painter.setClipRect(rect());
    painter.setTransform(stage);
    FPlayer->RenderInstancesFromSprites(painter, still, FPlayer->InstanceCount());
}

void TFlashPlayerControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FWebView)
        FWebView->setGeometry(rect());
}

void TFlashPlayerControl::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    FClickPending = event->button() == Qt::LeftButton;
    emit OnMouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TFlashPlayerControl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click: the double click first, then the press, which makes no click.
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    FClickPending = false;
    QPointer<TFlashPlayerControl> self(this);
    if (button == Qt::LeftButton)
        emit OnDblClick();
    if (self)
        emit OnMouseDown(button, modifiers, pos.x(), pos.y());
}

void TFlashPlayerControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit OnMouseMove(event->buttons(), event->modifiers(), pos.x(), pos.y());
}

void TFlashPlayerControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QPoint global = event->globalPosition().toPoint();
    QPointer<TFlashPlayerControl> self(this);
    if (button == Qt::LeftButton && FClickPending) {
        FClickPending = false;
        if (rect().contains(pos))
            emit OnClick();
    }
    if (self)
        emit OnMouseUp(button, modifiers, pos.x(), pos.y());
    if (self && button == Qt::RightButton && FMenu && FPlayer)
        ShowMenu(global);
}

void TFlashPlayerControl::ShowMenu(const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuPlayer"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* play = menu->addAction(QStringLiteral("Play"));
    play->setCheckable(true);
    play->setChecked(FPlaying);
    connect(play, &QAction::toggled, this, &TFlashPlayerControl::SetPlaying);
    QAction* loop = menu->addAction(QStringLiteral("Loop"));
    loop->setCheckable(true);
    loop->setChecked(FLoop);
    connect(loop, &QAction::toggled, this, &TFlashPlayerControl::SetLoop);
    QAction* rewind = menu->addAction(QStringLiteral("Rewind"));
    connect(rewind, &QAction::triggered, this, [this] {
        if (FPlayer) {
            FPlayer->Rewind();
            UpdateTimer();
            update();
        }
    });
    menu->popup(globalPos);
}

void TFlashPlayerControl::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit OnMouseEnter();
}

void TFlashPlayerControl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    FClickPending = false;
    emit OnMouseLeave();
}

void TFlashPlayerControl::SetQuality(int v) {
    FQuality = v;
    update();
}

void TFlashPlayerControl::SetQuality2(const QString& v) {
    FQuality2 = v;
    update();
}

void TFlashPlayerControl::SetScale(const QString& v) {
    FScale = v;
    update();
}

void TFlashPlayerControl::SetBackgroundColor(int v) {
    FBackgroundColor = v;
    update();
}

void TFlashPlayerControl::SetAllowFullscreen(bool v) {
    FAllowFullscreen = v;
    ApplyWebSettings();
}

void TFlashPlayerControl::SetWMode(const QString& v) {
    FWMode = v;
    update();
}

void TFlashPlayerControl::SetAllowScriptAccess(const QString& v) {
    FAllowScriptAccess = v;
}

void TFlashPlayerControl::SetStandartMenu(bool v) {
    FStandartMenu = v;
    ApplyWebSettings();
}

TTransparentFlashPlayerControl::TTransparentFlashPlayerControl(QWidget* parent)
    : TFlashPlayerControl(parent) {
    SetWMode(QStringLiteral("Transparent"));
}
