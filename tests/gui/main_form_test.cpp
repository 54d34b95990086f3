// The main window on a real screen: the banner, the painted background, the tile grid and its rules (stored
// places, later children, tiles kept inside the window, a free cell for an unplaced tile), the first run, the
// keyboard lock and the task bar with every other screen covered, and a tile opening the child's home.
#include "child/child_flash_thumbnail.h"
#include "child/child_form_new.h"
#include "child/main_form.h"
#include "platform/interpreter_module_path.h"
#include "platform/keyboard_lock.h"
#include "platform/nest_error.h"
#include "platform/reg_store.h"
#include "profiles/users.h"
#include "support/test_support.h"
#include "widgets/background_picture.h"
#include "widgets/png_picture.h"
#include "widgets/taskbar.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

// A store with the module path the start-up writes, children, a guardian, and the main window over them.
class TMainBench {
public:
    TMainBench() : Store(FDir.filePath(QStringLiteral("registry.sqlite3"))), Guardian(Store) {
        WriteInterpreterModulePath(Store, TestSupport::ProgramDir());
        Children = std::make_unique<TUsers>(Store, nullptr);
    }
    ~TMainBench() {
        Window.reset();
        Children.reset();
    }

    TUser* AddChild(const QString& name, const QString& top = QStringLiteral("-1"),
                    const QString& left = QStringLiteral("-1")) {
        const QString id =
            QStringLiteral("{C%1-AAAA-BBBB-CCCC-DDDDDDDDDDDD}").arg(++FNext, 7, 10, QLatin1Char('0'));
        auto profile = Children->NewProfile(id);
        profile->SetID(id);
        profile->SetName(name);
        profile->SetAge(QStringLiteral("5"));
        profile->SetDateCreated(TUser::DateText(QDate::currentDate()));
        if (top != QLatin1String("-1")) {
            profile->SetAvatarPosTop(top);
            profile->SetAvatarPosLeft(left);
        }
        return Children->Save(std::move(profile));
    }

    // The window at the top left of the screen with the given size, shown (not full screen).
    TfrmMain* Show(const QSize& size) {
        Window = std::make_unique<TfrmMain>(Store, *Children, Guardian);
        Window->setGeometry(QRect(QPoint(0, 0), size));
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get()))
            return nullptr;
        return Window.get();
    }

    QList<QPoint> TilePlaces() const {
        QList<QPoint> places;
        for (const TChildFlashThumbnail* tile : Window->ChildTiles())
            places << tile->pos();
        return places;
    }

private:
    QTemporaryDir FDir;
    int FNext = 0;

public:
    TRegStore Store;
    TGuardian Guardian;
    std::unique_ptr<TUsers> Children;
    std::unique_ptr<TfrmMain> Window;
};

QImage Picture(const char* resource) {
    QFile file{QString::fromLatin1(resource)};
    file.open(QIODevice::ReadOnly);
    return DecodePng(file.readAll());
}

bool StaysOnTop(QWidget* window) {
    return window->windowHandle() && window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void fiveUnplacedChildrenFormOneRowAtHalfTheHeight();
    void eighthOfEightStartsANewRow();
    void storedPlaceAndTheChildAfterIt();
    void childAddedLaterGoesToTheNextColumnOrTheFirstFreeCell();
    void tilesStayInsideTheWindow();
    void storedPlaceThatIsNoNumberSaysErrorCreatingLogins();
    void firstRunRunsTheGuardianButtonOnce();
    void tileDoubleClickOpensTheChildsHome();
    void removeRefreshAndCount();
    void closingGivesTheDesktopBack();
    void fullScreenWithThreeChildren();
    void everyOtherScreenIsCovered();
};

void MainFormTest::cleanup() {
    Taskbar::Show();
    ProgramKeyboardLock().SetOn(false);
}

void MainFormTest::fiveUnplacedChildrenFormOneRowAtHalfTheHeight() {
    TMainBench bench;
    for (const char* name : {"Ann", "Ben", "Cat", "Dan", "Eve"})
        bench.AddChild(QLatin1String(name));
    TfrmMain* main = bench.Show(QSize(1280, 1024));
    QVERIFY(main);
    QCOMPARE(bench.TilePlaces(), (QList<QPoint>{{45, 512}, {215, 512}, {385, 512}, {555, 512}, {725, 512}}));
    QCOMPARE(main->CountChildTiles(), 5);
    QCOMPARE(main->windowTitle(), QStringLiteral("Bramblenest - Main Form"));
    QVERIFY(main->windowFlags().testFlag(Qt::FramelessWindowHint));

    // The banner across the top, playing its looping movie; the guardian button in it.
    QCOMPARE(main->tpfBanner->geometry(), QRect(0, 0, 1270, 89));
    QVERIFY(main->tpfBanner->HasMovie());
    QVERIFY(main->tpfBanner->Playing());
    QVERIFY(main->tpfBanner->Loop());
    QCOMPARE(main->tpfBanner->WMode(), QStringLiteral("Transparent"));
    QCOMPARE(main->imgParent->geometry(), QRect(22, 15, 65, 69));
    QCOMPARE(main->imgParent->toolTip(), QStringLiteral("Guardian Options"));
    QCOMPARE(main->imgParent->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(main->children().indexOf(main->imgParent) > main->children().indexOf(main->tpfBanner));
    QVERIFY(!main->timVersion->isActive());

    // The background: the strip side by side at y = 512 - 897, the landscape at (640 - 697, 512 - 320 - 16).
    const QImage strip = Picture(":/PNG/png_bacground");
    const QImage landscape = Picture(":/PNG/png_ba");
    QImage expected(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.drawImage(0, -385, strip);
        p.drawImage(1029, -385, strip);
        p.drawImage(-57, 176, landscape);
    }
    const QImage painted = main->img_master_form->Picture().convertToFormat(expected.format());
    QCOMPARE(painted.size(), QSize(1280, 1024));
    QCOMPARE(main->img_master_form->geometry(), QRect(0, 0, 1280, 1024));
    QVERIFY(painted == expected);
    QCOMPARE(main->children().first(), main->img_master_form); // behind everything

    // The child stays inside.
    QVERIFY(ProgramKeyboardLock().IsOn());
    QVERIFY(Taskbar::Hidden());
    QVERIFY(StaysOnTop(main));
}

void MainFormTest::eighthOfEightStartsANewRow() {
    TMainBench bench;
    for (int i = 0; i < 8; ++i)
        bench.AddChild(QStringLiteral("Child %1").arg(i + 1));
    QVERIFY(bench.Show(QSize(1280, 1024)));
    const QList<QPoint> places = bench.TilePlaces();
    QCOMPARE(places.size(), 8);
    QCOMPARE(places[6], QPoint(1065, 512));
    QCOMPARE(places[7], QPoint(45, 712));
}

void MainFormTest::storedPlaceAndTheChildAfterIt() {
    TMainBench bench;
    bench.AddChild(QStringLiteral("Ann"), QStringLiteral("300"), QStringLiteral("40"));
    bench.AddChild(QStringLiteral("Ben"));
    QVERIFY(bench.Show(QSize(1280, 1024)));
    QCOMPARE(bench.TilePlaces(), (QList<QPoint>{{40, 300}, {215, 300}}));
}

void MainFormTest::childAddedLaterGoesToTheNextColumnOrTheFirstFreeCell() {
    TMainBench bench;
    for (const char* name : {"Ann", "Ben", "Cat"})
        bench.AddChild(QLatin1String(name));
    TfrmMain* main = bench.Show(QSize(1280, 1024));
    QVERIFY(main);
    QPointer<TChildFlashThumbnail> first = main->ChildTiles().first();
    TUser* dan = bench.AddChild(QStringLiteral("Dan"));
    main->PopulateChildTiles();
    QCOMPARE(main->CountChildTiles(), 4);
    QCOMPARE(main->ChildTiles().first(), first.data()); // the others stay
    QCOMPARE(bench.TilePlaces().last(), QPoint(555, 512));
    QCOMPARE(main->ChildTiles().last()->User(), dan);

    // Seven tiles fill the row; an eighth child's column is 7 mod 7 = 0, where the first tile is: it goes to
    // the next free cell instead, the first of the row below.
    for (const char* name : {"Eve", "Fay", "Gus"})
        bench.AddChild(QLatin1String(name));
    main->PopulateChildTiles();
    QCOMPARE(main->CountChildTiles(), 7);
    bench.AddChild(QStringLiteral("Hal"));
    main->PopulateChildTiles();
    QCOMPARE(bench.TilePlaces().last(), QPoint(45, 712));
}

void MainFormTest::tilesStayInsideTheWindow() {
    TMainBench bench;
    TUser* far = bench.AddChild(QStringLiteral("Ann"), QStringLiteral("2000"), QStringLiteral("3000"));
    TUser* ben = bench.AddChild(QStringLiteral("Ben"), QStringLiteral("500"), QStringLiteral("600"));
    TfrmMain* main = bench.Show(QSize(1280, 1024));
    QVERIFY(main);
    // A place stored on a larger screen: the tile comes inside; the profile keeps what the child chose.
    QCOMPARE(bench.TilePlaces(), (QList<QPoint>{{1140, 904}, {600, 500}}));
    QCOMPARE(far->AvatarPosLeft(), QStringLiteral("3000"));

    // A drag that ends beyond the right edge: the tile comes back inside, and that place is stored.
    TChildFlashThumbnail* tile = main->ChildTiles().last();
    QWindow* w = main->windowHandle();
    const QPoint grip = tile->pos() + QPoint(70, 60);
    QTest::mouseMove(w, grip);
    QTest::mousePress(w, Qt::LeftButton, {}, grip);
    for (int x = 100; x <= 700; x += 100)
        QTest::mouseMove(w, grip + QPoint(x, 0));
    QCOMPARE(tile->pos(), QPoint(1300, 500)); // beyond the edge while dragged
    QTest::mouseRelease(w, Qt::LeftButton, {}, grip + QPoint(700, 0));
    QCOMPARE(tile->pos(), QPoint(1140, 500));
    QCOMPARE(ben->AvatarPosLeft(), QStringLiteral("1140"));
    QCOMPARE(ben->AvatarPosTop(), QStringLiteral("500"));

    // The screen gets smaller: every tile stays reachable.
    main->resize(800, 600);
    QTRY_COMPARE(main->width(), 800);
    for (const TChildFlashThumbnail* t : main->ChildTiles())
        QVERIFY2(QRect(0, 0, 800, 600).contains(t->geometry()), qPrintable(QString::number(t->x())));
    QCOMPARE(main->img_master_form->Picture().size(), QSize(800, 600));
    QCOMPARE(main->tpfBanner->width(), 790);
}

void MainFormTest::storedPlaceThatIsNoNumberSaysErrorCreatingLogins() {
    TMainBench bench;
    bench.AddChild(QStringLiteral("Ann"));
    bench.AddChild(QStringLiteral("Ben"), QStringLiteral("abc"), QStringLiteral("10"));
    bench.AddChild(QStringLiteral("Cat"));
    QString title;
    QString message;
    TestSupport::WhenModalShown([&](QWidget* dialog) {
        title = dialog->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
        message = dialog->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("sbOK")), Qt::LeftButton);
    });
    TfrmMain* main = bench.Show(QSize(1280, 1024));
    QVERIFY(main);
    QTRY_COMPARE(message, QStringLiteral("Error creating logins."));
    QCOMPARE(title, QStringLiteral("Error"));
    // The window stays up with the tile made before the failure.
    QVERIFY(main->isVisible());
    QCOMPARE(bench.TilePlaces(), (QList<QPoint>{{45, 512}}));

    // The failures themselves, with their prefixes.
    try {
        main->PopulateChildTiles();
        QFAIL("a place that is no number was taken");
    } catch (const ENestError& e) {
        QVERIFY2(e.Message().startsWith(QLatin1String("Could not populate scroll box. ")),
                 qPrintable(e.Message()));
    }
    try {
        main->AddChildTile(10, 10, nullptr);
        QFAIL("a tile without a child was made");
    } catch (const ENestError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Could not create thumbnail. The tile has no child."));
    }
    QCOMPARE(main->CountChildTiles(), 1);
}

void MainFormTest::firstRunRunsTheGuardianButtonOnce() {
    for (const bool firstRun : {true, false}) {
        TMainBench bench;
        bench.Guardian.FirstRun = firstRun;
        QList<QObject*> senders;
        auto main = std::make_unique<TfrmMain>(bench.Store, *bench.Children, bench.Guardian);
        main->OnGuardianButton = [&](QObject* sender) { senders << sender; };
        main->setGeometry(0, 0, 1280, 1024);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTest::qWait(300); // both posted messages are through
        QCOMPARE(senders.size(), firstRun ? 1 : 0);
        if (firstRun)
            QCOMPARE(senders.first(), main.get());
        QVERIFY(!bench.Guardian.FirstRun);
        // The button itself.
        QTest::mouseClick(main->imgParent, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(senders.size(), firstRun ? 2 : 1);
        QCOMPARE(senders.last(), main->imgParent);
    }
}

void MainFormTest::tileDoubleClickOpensTheChildsHome() {
    TMainBench bench;
    bench.AddChild(QStringLiteral("Ann"));
    bench.AddChild(QStringLiteral("Ben"));
    TfrmMain* main = bench.Show(QSize(1280, 1024));
    QVERIFY(main);
    QStringList homes;
    auto closeHome = [&](QWidget* modal) {
        homes << modal->objectName() + QLatin1Char(' ') +
                     modal->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    // A double click.
    TestSupport::WhenModalShown(closeHome);
    TChildFlashThumbnail* ben = main->ChildTiles().last();
    QWindow* w = main->windowHandle();
    QTest::mouseDClick(w, Qt::LeftButton, {}, ben->pos() + QPoint(70, 60));
    QTRY_COMPARE(homes, QStringList{QStringLiteral("frmChildForm Ben")});
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTest::mouseMove(w, QPoint(600, 300));

    // Resting on the other tile for two seconds.
    TChildFlashThumbnail* ann = main->ChildTiles().first();
    TestSupport::WhenModalShown(closeHome, 5000);
    const QPoint grip = ann->pos() + QPoint(70, 60);
    QTest::mouseMove(w, grip);
    QTRY_COMPARE_WITH_TIMEOUT(homes.size(), 2, 5000);
    QCOMPARE(homes.last(), QStringLiteral("frmChildForm Ann"));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The tile took the double click as handled: the next press starts no drag.
    const QPoint before = ann->pos();
    QTest::mousePress(w, Qt::LeftButton, {}, grip);
    QTest::mouseMove(w, grip + QPoint(40, 0));
    QTest::mouseRelease(w, Qt::LeftButton, {}, grip + QPoint(40, 0));
    QCOMPARE(ann->pos(), before);
}

void MainFormTest::removeRefreshAndCount() {
    TMainBench bench;
    TUser* ann = bench.AddChild(QStringLiteral("Ann"));
    TUser* ben = bench.AddChild(QStringLiteral("Ben"));
    TfrmMain* main = bench.Show(QSize(1280, 1024));
    QVERIFY(main);
    QVERIFY(main->HasChildTile(ann->ID()));
    QVERIFY(!main->HasChildTile(ann->ID().toLower())); // exact comparison
    ben->SetAvatarHair(QStringLiteral("5"));
    QCOMPARE(main->ChildTiles().last()->ClipFrame(QStringLiteral("hair")), 1);
    main->RefreshChildTiles();
    QCOMPARE(main->ChildTiles().last()->ClipFrame(QStringLiteral("hair")), 20);
    main->RemoveChildTile(ann->ID());
    QCOMPARE(main->CountChildTiles(), 1);
    QVERIFY(!main->HasChildTile(ann->ID()));
    main->RemoveChildTile(QStringLiteral("{nobody}"));
    QCOMPARE(main->CountChildTiles(), 1);
}

void MainFormTest::closingGivesTheDesktopBack() {
    TMainBench bench;
    bench.AddChild(QStringLiteral("Ann"));
    TfrmMain* main = bench.Show(QSize(1280, 1024));
    QVERIFY(main);
    QVERIFY(ProgramKeyboardLock().IsOn());
    QVERIFY(StaysOnTop(main));
    QSignalSpy closed(main, &TfrmMain::Closed);
    QVERIFY(main->close());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!ProgramKeyboardLock().IsOn());
    QVERIFY(!Taskbar::Hidden());
    QVERIFY(!StaysOnTop(main));
}

void MainFormTest::fullScreenWithThreeChildren() {
    TMainBench bench;
    bench.AddChild(QStringLiteral("Ann"));
    TUser* ben = bench.AddChild(QStringLiteral("Ben"));
    ben->SetAvatarHair(QStringLiteral("6"));
    ben->SetAvatarBody(QStringLiteral("2"));
    ben->SetAvatarClothesTop(QStringLiteral("3"));
    ben->SetAvatarClothesBottom(QStringLiteral("9"));
    ben->SetAvatarGlasses(QStringLiteral("2"));
    TUser* cat = bench.AddChild(QStringLiteral("Cat"));
    cat->SetAvatarHair(QStringLiteral("3"));
    cat->SetAvatarBody(QStringLiteral("3"));
    cat->SetAvatarEyes(QStringLiteral("2"));
    cat->SetAvatarFace(QStringLiteral("2"));
    cat->SetAvatarClothesTop(QStringLiteral("5"));
    cat->SetAvatarClothesBottom(QStringLiteral("4"));
    cat->SetAvatarSocks(QStringLiteral("4"));
    QWidget splash;
    splash.resize(280, 245);
    splash.show();
    bench.Window = std::make_unique<TfrmMain>(bench.Store, *bench.Children, bench.Guardian);
    TfrmMain* main = bench.Window.get();
    main->SetSplash(&splash);
    main->ShowFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const QRect screen = main->screen()->geometry();
    QCOMPARE(main->geometry(), screen);
    QVERIFY(main->isFullScreen());
    QVERIFY(!splash.isVisible());
    const int margin = (screen.width() % 170) / 2;
    QCOMPARE(bench.TilePlaces(), (QList<QPoint>{{margin, screen.height() / 2},
                                                {margin + 170, screen.height() / 2},
                                                {margin + 340, screen.height() / 2}}));
    QTest::qWait(500); // the banner's clouds move a little
    TestSupport::SaveScreenshot(main, QStringLiteral("main_window_three_children"));
}

// Run in a program of its own on a display with two screens (see main below): the main window covers the
// first, a cover the second, as long as the task bar is hidden.
void MainFormTest::everyOtherScreenIsCovered() {
    QTemporaryDir run;
    QFile displayFile(run.filePath(QStringLiteral("display")));
    QProcess xvfb;
    xvfb.setProgram(QStringLiteral("/bin/sh"));
    xvfb.setArguments({QStringLiteral("-c"),
                       QStringLiteral("exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -screen 1 800x600x24 "
                                      "-nolisten tcp 3>'%1'")
                           .arg(displayFile.fileName())});
    xvfb.start();
    QVERIFY(xvfb.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(displayFile.size() > 0, 10000);
    QVERIFY(displayFile.open(QIODevice::ReadOnly));
    const QString display = QStringLiteral(":") + QString::fromLatin1(displayFile.readAll().trimmed());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--two-screens")});
    QVERIFY(program.waitForFinished(60000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("screens 2"), QStringLiteral("main 0,0 1280x1024 on top"),
                          QStringLiteral("cover 0,0 800x600 on the second screen, visible, on top"),
                          QStringLiteral("closed: covers 0, main on top no")}));
}

namespace {

// The two-screen run: prints what it sees.
int TwoScreens(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("screens %lld\n", static_cast<long long>(QGuiApplication::screens().size()));
    TMainBench bench;
    bench.AddChild(QStringLiteral("Ann"));
    bench.Window = std::make_unique<TfrmMain>(bench.Store, *bench.Children, bench.Guardian);
    TfrmMain* main = bench.Window.get();
    main->ShowFullScreen();
    if (!QTest::qWaitForWindowExposed(main))
        return 1;
    const QRect g = main->geometry();
    std::printf("main %d,%d %dx%d %s\n", g.x(), g.y(), g.width(), g.height(),
                StaysOnTop(main) ? "on top" : "not on top");
    for (QWidget* cover : Taskbar::Covers()) {
        (void)QTest::qWaitForWindowExposed(cover);
        const QRect c = cover->geometry();
        std::printf("cover %d,%d %dx%d %s, %s, %s\n", c.x(), c.y(), c.width(), c.height(),
                    Taskbar::CoveredScreen(cover) == QGuiApplication::screens().value(1)
                        ? "on the second screen"
                        : "elsewhere",
                    cover->isVisible() ? "visible" : "hidden",
                    cover->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? "on top" : "not on top");
    }
    main->close();
    std::printf("closed: covers %lld, main on top %s\n", static_cast<long long>(Taskbar::Covers().size()),
                StaysOnTop(main) ? "yes" : "no");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--two-screens") == 0)
        return TwoScreens(argc, argv);
    QApplication app(argc, argv);
    MainFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_form_test.moc"
