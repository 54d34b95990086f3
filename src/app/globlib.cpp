#include "app/globlib.h"

#include "platform/keyboard_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

TGlobLib* GlobLib = nullptr;
TAppLib* AppLib = nullptr;

namespace {
QString WithSlash(QString dir) {
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
} // namespace

std::uint8_t ClassifyWindowsVersion(int platformId, unsigned major, unsigned minor,
                                    const QString& servicePack) {
    if (platformId == PlatformWin9x) {
        if (major == 4 && minor == 0)
            return 1;
        if (major == 4 && minor == 10)
            return servicePack.size() >= 2 && servicePack.at(1) == QLatin1Char('A') ? 3 : 2;
        if (major == 4 && minor == 90)
            return 5;
        return 0;
    }
    if (platformId == PlatformWinNT) {
        if (major <= 4)
            return 4;
        if (major == 5 && minor == 0)
            return 6;
        if (major == 5 && minor == 1)
            return 7;
        if (major == 6 && minor == 0)
            return 8;
        if (major == 6 && minor == 1)
            return 9;
        return 0;
    }
    return 0;
}

QString StripQuoteChars(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char('"') && c != QLatin1Char('%') && c != QLatin1Char('\'') && c != QLatin1Char('*'))
            result.append(c);
    }
    return result;
}

QString TGlobLib::DefaultTempImportDir() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/bramblenest/temp_import/");
}

QString TGlobLib::ProgramDir() {
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (dir.isEmpty())
        dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return WithSlash(dir);
}

TGlobLib::TGlobLib(const QString& tempImportDir, const QString& appDir)
    : TempImportDir(WithSlash(tempImportDir)), AppDir(WithSlash(appDir)) {
    // Failures to create the folder or to delete a file are ignored; sub-folders stay.
    QDir dir(TempImportDir);
    if (!dir.exists())
        QDir().mkpath(TempImportDir);
    const auto files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files)
        QFile::remove(file.absoluteFilePath());
}

TGlobLib::~TGlobLib() = default;

QString TGlobLib::CreateGuidString() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

std::uint8_t TGlobLib::WindowsVersionClass() {
    return 9;
}

void TGlobLib::SetKeyboardLock(bool on) {
    if (!FKeyboardLock)
        FKeyboardLock = std::make_unique<TKeyboardLock>();
    FKeyboardLock->SetOn(on);
}

bool TGlobLib::KeyboardLocked() const {
    return FKeyboardLock && FKeyboardLock->IsOn();
}
