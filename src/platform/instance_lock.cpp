#include "platform/instance_lock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

namespace {
const QByteArray HandOverState = "handover";
}

QString TInstanceLock::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/bramblenest/instance.lock");
}

TInstanceLock::TInstanceLock(const QString& path) : FPath(path) {}

TInstanceLock::~TInstanceLock() {
    Release();
}

bool TInstanceLock::TryAcquire() {
    if (FFd >= 0)
        return true;
    QDir().mkpath(QFileInfo(FPath).absolutePath());
    const int fd = ::open(QFile::encodeName(FPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    WriteState(QByteArray::number(static_cast<qint64>(::getpid())));
    return true;
}

bool TInstanceLock::AcquireWaiting(int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    while (!TryAcquire()) {
        if (steady_clock::now() >= deadline)
            return false;
        QThread::msleep(100);
    }
    return true;
}

void TInstanceLock::Release() {
    if (FFd < 0)
        return;
    WriteState(QByteArray());
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

void TInstanceLock::MarkHandOver() {
    if (FFd >= 0)
        WriteState(HandOverState);
}

void TInstanceLock::ClearHandOver() {
    if (FFd >= 0)
        WriteState(QByteArray::number(static_cast<qint64>(::getpid())));
}

bool TInstanceLock::HandOverPending() const {
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().trimmed() == HandOverState;
}

void TInstanceLock::WriteState(const QByteArray& state) {
    if (::ftruncate(FFd, 0) != 0)
        return;
    const QByteArray line = state + '\n';
    if (::pwrite(FFd, line.constData(), static_cast<size_t>(line.size()), 0) < 0)
        return;
    ::fsync(FFd);
}
