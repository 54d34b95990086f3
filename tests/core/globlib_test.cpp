#include "app/globlib.h"
#include "platform/keyboard_lock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    int platform;
    unsigned major;
    unsigned minor;
    const char* servicePack;
    int expected;
};

TEST(WindowsVersionClass, DocumentedTable) {
    const VersionCase cases[] = {
        {PlatformWin9x, 4, 0, "", 1},     // 95
        {PlatformWin9x, 4, 10, " ", 2},   // 98
        {PlatformWin9x, 4, 10, " A ", 3}, // 98 SE
        {PlatformWin9x, 4, 10, "A", 2},   // the second character counts, not the first
        {PlatformWin9x, 4, 90, "", 5},    // Me
        {PlatformWin9x, 5, 0, "", 0},     // not listed
        {PlatformWinNT, 3, 51, "", 4},    // NT 3.51
        {PlatformWinNT, 4, 0, "Service Pack 6", 4},
        {PlatformWinNT, 5, 0, "", 6},               // 2000
        {PlatformWinNT, 5, 1, "Service Pack 3", 7}, // XP
        {PlatformWinNT, 5, 2, "", 0},               // Server 2003
        {PlatformWinNT, 6, 0, "", 8},               // Vista
        {PlatformWinNT, 6, 1, "", 9},               // 7
        {PlatformWinNT, 6, 2, "", 0},               // 8
        {PlatformWinNT, 10, 0, "", 0},
        {0, 6, 1, "", 0}, // Win32s
        {3, 6, 1, "", 0}, // another platform
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyWindowsVersion(c.platform, c.major, c.minor, QString::fromLatin1(c.servicePack)),
                  c.expected)
            << c.platform << " " << c.major << "." << c.minor << " '" << c.servicePack << "'";
}

TEST(WindowsVersionClass, RunningLinuxSystemIsCurrent) {
    EXPECT_EQ(TGlobLib::WindowsVersionClass(), 9);
}

TEST(StripQuoteChars, RemovesTheFourCharactersOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"\"%'*", ""},
        {"it's 100%", "its 100"},
        {"\"Quoted\" *star* 50% o'clock", "Quoted star 50 oclock"},
        {"back\\slash; semi-colon, (brackets) & é", "back\\slash; semi-colon, (brackets) & é"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(StripQuoteChars(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(CreateGuidString, BracedUpperCaseRandomGuids) {
    const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"));
    const QString a = TGlobLib::CreateGuidString();
    const QString b = TGlobLib::CreateGuidString();
    EXPECT_EQ(a.size(), 38);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString(); // version 4: random, no machine address
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool swallowed;
    const char* what;
};

TEST(KeyboardLock, SwallowRule) {
    const KeyCase cases[] = {
        {Qt::Key_Escape, Qt::ControlModifier, true, "Ctrl+Esc"},
        {Qt::Key_Tab, Qt::AltModifier, true, "Alt+Tab"},
        {Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, true, "Alt+Shift+Tab"},
        {Qt::Key_Escape, Qt::AltModifier, true, "Alt+Esc"},
        {Qt::Key_F4, Qt::AltModifier, true, "Alt+F4"},
        {Qt::Key_Super_L, Qt::NoModifier, true, "left Super"},
        {Qt::Key_Super_R, Qt::NoModifier, true, "right Super"},
        {Qt::Key_Meta, Qt::MetaModifier, true, "Super reported as Meta"},
        {Qt::Key_Super_L, Qt::ControlModifier | Qt::ShiftModifier, true, "Super with others held"},
        {Qt::Key_Escape, Qt::NoModifier, false, "plain Escape closes windows"},
        {Qt::Key_Tab, Qt::NoModifier, false, "plain Tab"},
        {Qt::Key_Tab, Qt::ControlModifier, false, "Ctrl+Tab"},
        {Qt::Key_F4, Qt::NoModifier, false, "plain F4"},
        {Qt::Key_F4, Qt::ControlModifier, false, "Ctrl+F4"},
        {Qt::Key_A, Qt::AltModifier, false, "Alt+A"},
        {Qt::Key_1, Qt::NoModifier, false, "digit for the PIN"},
        {Qt::Key_Alt, Qt::AltModifier, false, "Alt alone"},
        {Qt::Key_Control, Qt::ControlModifier, false, "Ctrl alone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyboardLockSwallows(c.key, c.modifiers), c.swallowed) << c.what;
}

TEST(TGlobLib, CreationEmptiesTheScratchFolderOfFilesOnly) {
    QTemporaryDir base;
    const QString scratch = base.filePath(QStringLiteral("cache/bramblenest/temp_import"));
    {
        TGlobLib first(scratch, base.path());
        EXPECT_TRUE(QDir(scratch).exists());
        EXPECT_EQ(first.TempImportDir, scratch + QStringLiteral("/"));
        EXPECT_EQ(first.AppDir, base.path() + QStringLiteral("/"));
    }
    for (const char* name : {"a.jpg", ".hidden", "b"}) {
        QFile file(scratch + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(scratch).mkdir(QStringLiteral("sub"));
    QFile inner(scratch + QStringLiteral("/sub/kept.txt"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();

    TGlobLib second(scratch, base.path());
    EXPECT_EQ(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"sub"});
    EXPECT_TRUE(QFile::exists(scratch + QStringLiteral("/sub/kept.txt")));
}

TEST(TGlobLib, DefaultScratchFolderIsInTheUserCacheNotTheCurrentDirectory) {
    const QString dir = TGlobLib::DefaultTempImportDir();
    EXPECT_TRUE(dir.endsWith(QStringLiteral("/bramblenest/temp_import/")));
    EXPECT_FALSE(dir.startsWith(QDir::currentPath() + QStringLiteral("/temp_import")));
}

} // namespace
