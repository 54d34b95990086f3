#pragma once

#include <QString>

// One program per user: a lock file held (flock) for the life of the program. A second copy finds it held and
// ends. A program that is being replaced by its newer version marks the lock as handed over, so that the new
// program waits for the lock instead of ending.
class TInstanceLock {
public:
    // $XDG_CONFIG_HOME/bramblenest/instance.lock (default ~/.config/...), next to the settings store.
    static QString DefaultPath();

    explicit TInstanceLock(const QString& path = DefaultPath());
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock without waiting; false when another process holds it.
    bool TryAcquire();
    // Waits up to timeoutMs for the lock.
    bool AcquireWaiting(int timeoutMs);
    bool Held() const { return FFd >= 0; }
    void Release();

    // Written by the holder before it starts its replacement.
    void MarkHandOver();
    // Taken back by the holder when its replacement could not be started.
    void ClearHandOver();
    // Read by a second copy: whether the holder is handing over to a new program.
    bool HandOverPending() const;

private:
    void WriteState(const QByteArray& state);

    QString FPath;
    int FFd = -1;
};
