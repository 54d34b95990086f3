#pragma once

#include "content/script_engine.h"

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <QImage>

#include <functional>
#include <future>

class QLabel;
class TBackgroundPicture;
class QTimer;
class TChildFlashThumbnail;
class TGuardian;
class TRegStore;
class TTransparentFlashPlayerControl;
class TUser;
class TUsers;

// The script variable that the video searches read their feed page from: engine, module and name.
struct TScriptVariable {
    TScriptEngine* Engine = nullptr;
    QString Module = QStringLiteral("__main__");
    QString VarName = QString::fromLatin1(TScriptEngine::ResultVarName);
};

// The main window, what a child sees: full screen and borderless, the banner movie at the top, a painted
// landscape behind and one avatar tile per child. A child double-clicks (or rests on) their tile to open
// their home. From its first show until it closes the keyboard lock is on and the desktop's task bar is
// hidden (the window stays on top and every other screen is covered). The window owns the script engine that
// the video searches run in.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // The private message the window posts itself twice when first shown; handled once, on the first run.
    static constexpr int WM_FIRST_RUN = 0x52C;
    static constexpr QEvent::Type FirstRunEvent = static_cast<QEvent::Type>(QEvent::User + WM_FIRST_RUN);
    // The tile grid: column pitch (thumbnail width 120 + 50) and row pitch.
    static constexpr int TilePitch = 170;
    static constexpr int TileRowPitch = 200;

    // Starts the script engine with the module path the start-up wrote into store. Raises ENestError when the
    // engine cannot start.
    TfrmMain(TRegStore& store, TUsers& users, TGuardian& guardian, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Sets the window's geometry to its screen's, then shows it full screen.
    void ShowFullScreen();
    // The splash window that the first show hides (not owned).
    void SetSplash(QWidget* splash) { FSplash = splash; }

    // Lays out a tile for every child that has none, leaving the tiles there where they are. Raises
    // ENestError "Could not populate scroll box. ..." on a failure; the tiles made so far stay.
    void PopulateChildTiles();
    // Makes, places and draws a tile for child. Raises ENestError "Could not create thumbnail. ...".
    void AddChildTile(int top, int left, TUser* child);
    // These three swallow any failure.
    bool HasChildTile(const QString& id) const;
    void RemoveChildTile(const QString& id);
    void RefreshChildTiles();
    int CountChildTiles() const;
    // The tiles, in the order of the window's controls.
    QList<TChildFlashThumbnail*> ChildTiles() const;

    // Paints the background strip and the landscape into img_master_form for the window's size.
    void PaintBackground();

    // The guardian button's action (a click on imgParent, or the first run): OnGuardianButton when one is set
    // (tests put their own there), otherwise GuardianArea.
    void imgParentClick(QObject* sender);
    std::function<void(QObject* sender)> OnGuardianButton;
    // The guardian's road: the PIN pad when a password is set (a cancelled pad ends it silently, a wrong PIN
    // says so), then the parental options with the keyboard lock off. A confirmed exit closes the window.
    void GuardianArea();

    // The script engine and its variable, handed to the video searches by the guardian windows.
    TScriptEngine PE;
    TScriptVariable RESULTVAR;

    TBackgroundPicture* img_master_form = nullptr;
    TTransparentFlashPlayerControl* tpfBanner = nullptr;
    QLabel* imgParent = nullptr;
    QTimer* timVersion = nullptr;

    // The design size.
    static constexpr int DesignWidth = 827;
    static constexpr int DesignHeight = 570;

signals:
    // The window has closed.
    void Closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The two background pictures, decoded for drawing.
    struct TPictures {
        QImage Strip;
        QImage Landscape;
    };
    static TPictures DecodePictures();

    void FirstShow();
    void FirstRun();
    // A tile's double click: opens the child's home.
    void OpenChildHome(TChildFlashThumbnail* tile);
    // Moves a tile back inside the window when it is (partly) outside; with record, writes the new place into
    // the child's profile.
    void KeepTileInside(TChildFlashThumbnail* tile, bool record);
    void FollowScreen();

    TUsers& FUsers;
    TGuardian& FGuardian;
    QPointer<QWidget> FSplash;
    bool FShown = false;
    bool FLocked = false;
    bool FFollowing = false;
    QMetaObject::Connection FScreenConnection;
    // The pictures of the first PaintBackground, decoded on a thread of their own while the window is made.
    std::future<TPictures> FPictures;
};

// The free cell of the tile grid where an unplaced tile goes: starting at (column, top), the first cell whose
// tile would overlap none of taken, going right along the row, then on the rows below while they fit in a
// window of the given height, then from the highest row above that starts at minTop or lower; the start when
// every cell is taken. Rows are rowPitch apart; a cell is a tile's size at left = column x pitch + margin.
struct TTileCell {
    int Column = 0;
    int Top = 0;
};
TTileCell FirstFreeTileCell(TTileCell start, int columns, int pitch, int margin, int rowPitch,
                            int windowHeight, int minTop, const QList<QRect>& taken);

// The program's main window, made by the start-up and released by the shutdown.
extern TfrmMain* frmMain;
