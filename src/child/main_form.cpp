#include "child/main_form.h"

#include "child/child_flash_thumbnail.h"
#include "child/child_form_new.h"
#include "guardian/guardian_options.h"
#include "guardian/guardian_pin_selection.h"
#include "movie/lean_painting.h"
#include "platform/interpreter_module_path.h"
#include "platform/keyboard_lock.h"
#include "platform/last_input.h"
#include "platform/nest_error.h"
#include "profiles/users.h"
#include "profiles/video_source_setting.h"
#include "widgets/background_picture.h"
#include "widgets/message_box.h"
#include "widgets/nest_base_form.h"
#include "widgets/png_picture.h"
#include "widgets/taskbar.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

QByteArray Resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ENestError(QStringLiteral("The resource ") + path + QStringLiteral(" is missing."));
    return file.readAll();
}

// The guardian button's picture: a shield, our own artwork.
QPixmap Shield(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath shield;
    shield.moveTo(w * 0.5, h * 0.04);
    shield.cubicTo(w * 0.68, h * 0.12, w * 0.84, h * 0.14, w * 0.94, h * 0.14);
    shield.cubicTo(w * 0.94, h * 0.56, w * 0.8, h * 0.82, w * 0.5, h * 0.96);
    shield.cubicTo(w * 0.2, h * 0.82, w * 0.06, h * 0.56, w * 0.06, h * 0.14);
    shield.cubicTo(w * 0.16, h * 0.14, w * 0.32, h * 0.12, w * 0.5, h * 0.04);
    QLinearGradient fill(QPointF(0, 0), QPointF(w, h));
    fill.setColorAt(0, QColor(120, 170, 240));
    fill.setColorAt(1, QColor(40, 90, 190));
    p.setPen(QPen(QColor(64, 42, 38), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(shield);
    // A golden star in the middle.
    QPainterPath star;
    const QPointF c(w * 0.5, h * 0.46);
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? w * 0.12 : w * 0.27;
        const qreal a = -std::numbers::pi / 2 + std::numbers::pi * i / 5;
        const QPointF at = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(150, 90, 20), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 210, 60));
    p.drawPath(star);
    return pixmap;
}

// A picture used as a button: hand cursor, a hint, and a click on release inside it.
class TPictureButton : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        FPressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click =
            FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        FPressed = false;
        event->accept();
        if (click && OnClick)
            OnClick();
    }

private:
    bool FPressed = false;
};

} // namespace

TfrmMain* frmMain = nullptr;

TTileCell FirstFreeTileCell(TTileCell start, int columns, int pitch, int margin, int rowPitch,
                            int windowHeight, int minTop, const QList<QRect>& taken) {
    auto isFree = [&](int column, int top) {
        const QRect cell(column * pitch + margin, top, AvatarTileWidth, AvatarTileHeight);
        return std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(cell); });
    };
    // The rows: the start's, those below it that fit, then from the highest that fits above it downwards.
    QList<int> rows{start.Top};
    for (int top = start.Top + rowPitch; top + AvatarTileHeight <= windowHeight; top += rowPitch)
        rows << top;
    int highest = start.Top;
    while (highest - rowPitch >= minTop)
        highest -= rowPitch;
    for (int top = highest; top < start.Top; top += rowPitch)
        rows << top;
    for (int i = 0; i < rows.size(); ++i)
        for (int column = i == 0 ? start.Column : 0; column < columns; ++column)
            if (isFree(column, rows[i]))
                return {column, rows[i]};
    for (int column = 0; column < start.Column && column < columns; ++column)
        if (isFree(column, start.Top))
            return {column, start.Top};
    return start;
}

TfrmMain::TfrmMain(TRegStore& store, TUsers& users, TGuardian& guardian, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FUsers(users), FGuardian(guardian) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Bramblenest - Main Form"));
    resize(DesignWidth, DesignHeight);
    setWindowState(Qt::WindowMaximized);

    img_master_form = new TBackgroundPicture(this);
    img_master_form->setObjectName(QStringLiteral("img_master_form"));
    img_master_form->setGeometry(rect());

    tpfBanner = new TTransparentFlashPlayerControl(this);
    tpfBanner->setObjectName(QStringLiteral("tpfBanner"));
    tpfBanner->setGeometry(0, 4, 819, 89);
    tpfBanner->SetMenu(true);
    tpfBanner->SetScale(QStringLiteral("ShowAll"));
    tpfBanner->SetLoop(true);
    tpfBanner->SetPlaying(false);
    tpfBanner->SetFrameNum(-1);
    tpfBanner->SetQuality(1);
    tpfBanner->SetQuality2(QStringLiteral("High"));
    tpfBanner->SetBackgroundColor(-1);
    tpfBanner->SetAllowFullscreen(false);
    tpfBanner->SetDeviceFont(false);
    tpfBanner->SetEmbedMovie(false);

    auto* shield = new TPictureButton(this);
    shield->setObjectName(QStringLiteral("imgParent"));
    shield->setGeometry(12, 12, 65, 69);
    shield->setPixmap(Shield(shield->size()));
    shield->setCursor(Qt::PointingHandCursor);
    shield->setToolTip(QStringLiteral("Guardian Options"));
    shield->setAttribute(Qt::WA_TranslucentBackground);
    shield->OnClick = [this, shield] { imgParentClick(shield); };
    imgParent = shield;

    // The periodic update check is not offered: the timer is made, disabled, and nothing starts it.
    timVersion = new QTimer(this);
    timVersion->setObjectName(QStringLiteral("timVersion"));
    timVersion->setInterval(10000);

    // The background is decoded meanwhile; the first show draws it.
    FPictures = std::async(std::launch::async, &TfrmMain::DecodePictures);
    RESULTVAR.Engine = &PE;
    // The engine starts when the guardian area first needs it, with the guardian's video source set on its
    // gdata module; until then the program does not carry the interpreter. The child's videos need no
    // script: when the search modules cannot be loaded the window still opens, and each search says why it
    // failed when the guardian runs one.
    try {
        StartScriptEngine(PE, TScriptEngine::SplitModulePath(ReadInterpreterModulePath(store)), guardian);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The video searches cannot start: %s\n", e.what());
    }

    LastInput::Watch();
    TNestBaseForm::SetMainWindow(this);
}

TfrmMain::~TfrmMain() {
    if (FLocked) {
        Taskbar::Show();
        ProgramKeyboardLock().SetOn(false);
    }
    if (TNestBaseForm::MainWindow() == this)
        TNestBaseForm::SetMainWindow(nullptr);
}

void TfrmMain::ShowFullScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->geometry());
    showFullScreen();
    FollowScreen();
}

void TfrmMain::FollowScreen() {
    // A full-screen window keeps its screen's size, also when the screen changes size or the window moves to
    // another one.
    QWindow* handle = windowHandle();
    if (!handle || FFollowing)
        return;
    FFollowing = true;
    auto follow = [this] {
        if (QScreen* s = screen(); s && isVisible())
            setGeometry(s->geometry());
    };
    auto watch = [this, follow](QScreen* s) {
        disconnect(FScreenConnection);
        if (s)
            FScreenConnection = connect(s, &QScreen::geometryChanged, this, follow);
    };
    watch(handle->screen());
    connect(handle, &QWindow::screenChanged, this, [watch, follow](QScreen* s) {
        watch(s);
        follow();
    });
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FShown || event->spontaneous())
        return;
    FShown = true;
    FirstShow();
}

void TfrmMain::FirstShow() {
    // 1. The banner, across the window's top.
    {
        const QByteArray movie = Resource(QStringLiteral(":/SWF/swf_top_banner"));
        tpfBanner->move(0, 0);
        tpfBanner->resize(width() - 10, tpfBanner->height());
        tpfBanner->LoadMovieStream(movie);
    }
    // 2. The landscape behind everything.
    PaintBackground();
    // 3. and 4. The child stays inside: keyboard lock on, the task bar hidden.
    ProgramKeyboardLock().SetOn(true);
    Taskbar::Hide(this);
    FLocked = true;
    // 5. The splash has done its work.
    if (FSplash)
        FSplash->hide();
    // 6. The first run opens the guardian area once the window has painted.
    QCoreApplication::postEvent(this, new QEvent(FirstRunEvent));
    // 7. The guardian button in the banner.
    imgParent->move(tpfBanner->x() + 22, tpfBanner->y() + 15);
    imgParent->raise();
    // 8. One tile per child.
    try {
        PopulateChildTiles();
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Error creating logins."), 0, mbOK, nullptr);
    }
    // 9.
    QCoreApplication::postEvent(this, new QEvent(FirstRunEvent));
}

TfrmMain::TPictures TfrmMain::DecodePictures() {
    // Converted to the form the window's surface draws without converting again.
    return {DecodePng(Resource(QStringLiteral(":/PNG/png_bacground"))).convertToFormat(QImage::Format_RGB32),
            DecodePng(Resource(QStringLiteral(":/PNG/png_ba")))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied)};
}

void TfrmMain::PaintBackground() {
    const TPictures pictures = FPictures.valid() ? FPictures.get() : DecodePictures();
    const QImage& strip = pictures.Strip;
    const QImage& landscape = pictures.Landscape;
    const int W = width();
    const int H = height();
    // The window's background is kept for as long as the window lives: painted in the 24-bit form it is
    // kept in, without keeping a paint engine with it.
    QImage canvas = LeanPainting::PaintPicture(
        QSize(std::max(1, W), std::max(1, H)), QImage::Format_RGB888, Qt::black, [&](QPainter& p) {
            // A window taller than the strip continues its first and last rows.
            const int w = strip.width();
            const int h = strip.height();
            const int stripTop = H / 2 - h / 2;
            p.fillRect(0, 0, W, std::max(0, stripTop), QColor::fromRgb(strip.pixel(0, 0)));
            p.fillRect(0, stripTop + h, W, std::max(0, H - stripTop - h),
                       QColor::fromRgb(strip.pixel(0, h - 1)));
            for (int i = 0; i <= W / w; ++i)
                p.drawImage(i * w, stripTop, strip);
            const int w2 = landscape.width();
            const int h2 = landscape.height();
            p.drawImage(W / 2 - w2 / 2, H / 2 - h2 / 2 - 16, landscape);
        });
    img_master_form->setGeometry(rect());
    img_master_form->SetPicture(std::move(canvas));
    img_master_form->lower();
}

void TfrmMain::PopulateChildTiles() {
    WithPrefix("Could not populate scroll box. ", [&] {
        const int pitch = TilePitch;
        int top = height() / 2;
        // A window narrower than one column still has one.
        const int columns = std::max(1, width() / pitch);
        const int margin = (width() % pitch) / 2;
        int column = CountChildTiles() % columns;
        const int minTop = tpfBanner->geometry().bottom() + 1;
        for (int i = 0; i < FUsers.Count(); ++i) {
            TUser* child = FUsers.Items(i);
            if (HasChildTile(child->ID()))
                continue;
            int left = 0;
            if (child->AvatarPosTop() == QLatin1String("-1")) {
                if (column >= columns) {
                    column = 0;
                    top += TileRowPitch;
                }
                // The first free cell from there, so that no tile lands on another.
                QList<QRect> taken;
                for (const TChildFlashThumbnail* tile : ChildTiles())
                    taken << tile->geometry();
                const TTileCell cell = FirstFreeTileCell({column, top}, columns, pitch, margin, TileRowPitch,
                                                         height(), minTop, taken);
                column = cell.Column;
                top = cell.Top;
                left = column * pitch + margin;
            } else {
                bool topOk = false;
                bool leftOk = false;
                top = child->AvatarPosTop().toInt(&topOk);
                left = child->AvatarPosLeft().toInt(&leftOk);
                if (!topOk || !leftOk)
                    throw ENestError(QStringLiteral("'%1' is not a valid integer value.")
                                         .arg(topOk ? child->AvatarPosLeft() : child->AvatarPosTop()));
            }
            // Within the window, wherever the stored place or the grid would put it.
            const QPoint inside(std::clamp(left, 0, std::max(0, width() - AvatarTileWidth)),
                                std::clamp(top, 0, std::max(0, height() - AvatarTileHeight)));
            AddChildTile(inside.y(), inside.x(), child);
            ++column;
        }
    });
}

void TfrmMain::AddChildTile(int top, int left, TUser* child) {
    WithPrefix("Could not create thumbnail. ", [&] {
        auto* tile = new TChildFlashThumbnail(this);
        try {
            tile->SetRecordReposition(true);
            tile->SetEnableAutoClick(true);
            tile->SetUser(child);
            connect(tile, &TFlashPlayerControl::OnDblClick, this, [this, tile] { OpenChildHome(tile); });
            // A drag ends with the release, when the pointer leaves, or at a move without a button: the tile
            // is then kept inside the window.
            connect(tile, &TFlashPlayerControl::OnMouseUp, this,
                    [this, tile] { KeepTileInside(tile, true); });
            connect(tile, &TFlashPlayerControl::OnMouseLeave, this,
                    [this, tile] { KeepTileInside(tile, true); });
            connect(tile, &TFlashPlayerControl::OnMouseMove, this, [this, tile](Qt::MouseButtons buttons) {
                if (buttons == Qt::NoButton)
                    KeepTileInside(tile, true);
            });
            tile->move(left, top);
            tile->Draw();
            tile->show();
        } catch (...) {
            delete tile;
            throw;
        }
    });
}

QList<TChildFlashThumbnail*> TfrmMain::ChildTiles() const {
    QList<TChildFlashThumbnail*> tiles;
    for (QObject* child : children())
        if (auto* tile = qobject_cast<TChildFlashThumbnail*>(child))
            tiles << tile;
    return tiles;
}

bool TfrmMain::HasChildTile(const QString& id) const {
    try {
        const QList<TChildFlashThumbnail*> tiles = ChildTiles();
        for (auto it = tiles.crbegin(); it != tiles.crend(); ++it)
            if ((*it)->User() && (*it)->User()->ID() == id)
                return true;
    } catch (const std::exception&) {
    }
    return false;
}

void TfrmMain::RemoveChildTile(const QString& id) {
    try {
        const QList<TChildFlashThumbnail*> tiles = ChildTiles();
        for (auto it = tiles.crbegin(); it != tiles.crend(); ++it)
            if ((*it)->User() && (*it)->User()->ID() == id)
                delete *it;
    } catch (const std::exception&) {
    }
}

void TfrmMain::RefreshChildTiles() {
    try {
        const QList<TChildFlashThumbnail*> tiles = ChildTiles();
        for (auto it = tiles.crbegin(); it != tiles.crend(); ++it)
            (*it)->Redraw();
    } catch (const std::exception&) {
    }
}

int TfrmMain::CountChildTiles() const {
    return static_cast<int>(ChildTiles().size());
}

void TfrmMain::KeepTileInside(TChildFlashThumbnail* tile, bool record) {
    const QPoint inside(std::clamp(tile->x(), 0, std::max(0, width() - tile->width())),
                        std::clamp(tile->y(), 0, std::max(0, height() - tile->height())));
    if (inside == tile->pos())
        return;
    tile->move(inside);
    if (record && tile->User()) {
        tile->User()->SetAvatarPosTop(QString::number(inside.y()));
        tile->User()->SetAvatarPosLeft(QString::number(inside.x()));
    }
}

void TfrmMain::OpenChildHome(TChildFlashThumbnail* tile) {
    try {
        tile->SetIsDoubleClicked(true);
        TfrmChildForm home(this);
        home.SetChild(tile->User());
        home.ShowModal();
    } catch (...) {
    }
}

void TfrmMain::imgParentClick(QObject* sender) {
    if (OnGuardianButton) {
        OnGuardianButton(sender);
        return;
    }
    GuardianArea();
}

void TfrmMain::GuardianArea() {
    // 1. The PIN, when a password is set; a cancelled pad ends the attempt silently.
    QString entered;
    if (!FGuardian.Password().isEmpty()) {
        frmGuardianPinSelection = new TfrmGuardianPinSelection(this);
        int result = 2;
        try {
            result = frmGuardianPinSelection->ShowModal();
            entered = frmGuardianPinSelection->GetPin();
        } catch (...) {
            delete frmGuardianPinSelection;
            frmGuardianPinSelection = nullptr;
            throw;
        }
        delete frmGuardianPinSelection;
        frmGuardianPinSelection = nullptr;
        if (result == 2)
            return;
    }
    // 2. The whole texts, exactly.
    if (FGuardian.Password() != entered) {
        ShowMessageBox(QStringLiteral("The password you have enetered is not not correct."), 0, mbOK, this);
        return;
    }
    // 3. to 5. The options with the keyboard lock off; a confirmed exit ends the program.
    ProgramKeyboardLock().SetOn(false);
    frmParentalOptions = new TfrmParentalOptions(this);
    int result = 1;
    try {
        result = frmParentalOptions->ShowModal();
    } catch (...) {
        delete frmParentalOptions;
        frmParentalOptions = nullptr;
        ProgramKeyboardLock().SetOn(FLocked);
        throw;
    }
    delete frmParentalOptions;
    frmParentalOptions = nullptr;
    if (result == 2) {
        close();
        return;
    }
    if (FLocked) {
        // The guardian may have minimised the program and shown the task bar: the children get the whole
        // screen back.
        if (isMinimized())
            showFullScreen();
        Taskbar::Hide(this);
        ProgramKeyboardLock().SetOn(true);
    }
}

bool TfrmMain::event(QEvent* event) {
    if (event->type() == FirstRunEvent) {
        FirstRun();
        return true;
    }
    return QWidget::event(event);
}

void TfrmMain::FirstRun() {
    if (!FGuardian.FirstRun)
        return;
    // The flag goes first: the messages served below include the second WM_FIRST_RUN, which must find it
    // cleared, so that the guardian area opens once.
    FGuardian.FirstRun = false;
    QCoreApplication::processEvents();
    imgParentClick(this);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    img_master_form->setGeometry(rect());
    if (!FShown)
        return;
    // A screen that changed size: the banner, the background and the tiles follow.
    tpfBanner->resize(width() - 10, tpfBanner->height());
    try {
        PaintBackground();
    } catch (const std::exception&) {
    }
    for (TChildFlashThumbnail* tile : ChildTiles())
        KeepTileInside(tile, false);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    if (FLocked) {
        Taskbar::Show();
        ProgramKeyboardLock().SetOn(false);
        FLocked = false;
    }
    emit Closed();
}
