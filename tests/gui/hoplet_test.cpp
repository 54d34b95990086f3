#include "platform/reg_store.h"
#include "server/dm.h"
#include "support/test_support.h"
#include "update/pending_moves.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Runs the real program with its own per-user folders.
class HopletTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUpWritesTheModulePathAndNothingElse();
    void terminationSignalRunsTheShutdown();
    void secondCopyEndsAndChangesNothing();
    void newProgramWaitsForTheOneHandingOver();
    void swapLeftPendingIsFinishedAtStart();

private:
    QProcess* Start();
    QString StorePath() const {
        return FHome->filePath(QStringLiteral("config/bramblenest/registry.sqlite3"));
    }
    QString LockPath() const { return FHome->filePath(QStringLiteral("config/bramblenest/instance.lock")); }
    QString ScratchDir() const { return FHome->filePath(QStringLiteral("cache/bramblenest/temp_import")); }
    bool WaitForLockHolder(int timeoutMs = 30000);
    QStringList DumpStore();

    std::unique_ptr<QTemporaryDir> FHome;
    QList<QProcess*> FProcesses;
};

void HopletTest::initTestCase() {
    // The program connects to the central server of its built-in settings before it goes on.
    TfrmDM dm;
    try {
        dm.Connect();
    } catch (const std::exception& e) {
        QSKIP(qPrintable(QStringLiteral("The program's built-in central server does not answer (%1); "
                                        "scripts/test.sh starts it when its port is free.")
                             .arg(QString::fromUtf8(e.what()))));
    }
}

void HopletTest::init() {
    FHome = std::make_unique<QTemporaryDir>();
}

void HopletTest::cleanup() {
    for (QProcess* p : FProcesses) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    FProcesses.clear();
}

QProcess* HopletTest::Start() {
    auto* process = new QProcess;
    FProcesses << process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), FHome->filePath(QStringLiteral("cache")));
    process->setProcessEnvironment(env);
    process->setProgram(TestSupport::ProgramDir() + QStringLiteral("/bramblenest"));
    process->setWorkingDirectory(FHome->path());
    process->start();
    process->waitForStarted(10000);
    return process;
}

bool HopletTest::WaitForLockHolder(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QFile lock(LockPath());
        if (lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() > 0)
            return true;
        QTest::qWait(50);
    }
    return false;
}

QStringList HopletTest::DumpStore() {
    QStringList dump;
    TRegStore store(StorePath());
    std::function<void(const QString&)> walk = [&](const QString& key) {
        for (const QString& name : store.ValueNames(key))
            dump << key + QStringLiteral(" : ") + name + QStringLiteral(" = ") + store.ReadString(key, name);
        for (const QString& sub : store.SubKeys(key))
            walk(key + QStringLiteral("\\") + sub);
    };
    walk(QString());
    return dump;
}

void HopletTest::startUpWritesTheModulePathAndNothingElse() {
    QProcess* program = Start();
    QVERIFY(WaitForLockHolder());
    // The module path is written before anything else the start-up does; wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(StorePath()) && !DumpStore().isEmpty(), 30000);
    const QString d = TestSupport::ProgramDir();
    QCOMPARE(DumpStore(),
             QStringList{QStringLiteral("\\Software\\Python\\PythonCore\\2.3\\PythonPath :  = ") + d +
                         QStringLiteral("/Python23/Lib;") + d + QStringLiteral("/Python23/DLLs;") + d +
                         QStringLiteral("/Python23/Lib/lib-tk")});
    QVERIFY(QDir(ScratchDir()).exists());
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(30000));
}

void HopletTest::terminationSignalRunsTheShutdown() {
    QProcess* program = Start();
    QVERIFY(WaitForLockHolder());
    QTest::qWait(500);
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    // The shutdown released the per-user lock.
    QFile lock(LockPath());
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QCOMPARE(lock.readAll().trimmed(), QByteArray());
}

void HopletTest::secondCopyEndsAndChangesNothing() {
    QProcess* first = Start();
    QVERIFY(WaitForLockHolder());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(StorePath()) && !DumpStore().isEmpty(), 30000);
    // Something the first copy left in its scratch folder: a second start must not empty it.
    QFile left(ScratchDir() + QStringLiteral("/left.jpg"));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    const QStringList before = DumpStore();
    QFile lockFile(LockPath());
    QVERIFY(lockFile.open(QIODevice::ReadOnly));
    const QByteArray holder = lockFile.readAll();
    lockFile.close();

    QProcess* second = Start();
    // The second copy says that the program is already running and waits for the OK; end it.
    QTest::qWait(2000);
    if (second->state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(second->processId()), SIGTERM);
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitCode(), 1);

    QCOMPARE(DumpStore(), before);
    QVERIFY(QFile::exists(ScratchDir() + QStringLiteral("/left.jpg")));
    QVERIFY(lockFile.open(QIODevice::ReadOnly));
    QCOMPARE(lockFile.readAll(), holder);
    QCOMPARE(first->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(30000));
}

// An updated program is started while the old one still runs and holds the lock marked as handed over: it
// waits for the lock instead of ending, and runs once the old one has ended.
void HopletTest::newProgramWaitsForTheOneHandingOver() {
    QProcess* old = Start();
    QVERIFY(WaitForLockHolder());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(StorePath()) && !DumpStore().isEmpty(), 30000);
    // What the old program writes just before it starts its replacement.
    {
        QFile lock(LockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write("handover\n");
    }
    QProcess* updated = Start();
    QTest::qWait(2000);
    QCOMPARE(updated->state(), QProcess::Running);
    QFile lock(LockPath());
    QVERIFY(lock.open(QIODevice::ReadOnly));
    QCOMPARE(lock.readAll(), QByteArray("handover\n"));
    lock.close();

    ::kill(static_cast<pid_t>(old->processId()), SIGTERM);
    QVERIFY(old->waitForFinished(30000));
    QCOMPARE(old->exitCode(), 0);
    const QByteArray updatedPid = QByteArray::number(updated->processId());
    auto holder = [this] {
        QFile file(LockPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(holder(), updatedPid, 30000);
    QCOMPARE(updated->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(updated->processId()), SIGTERM);
    QVERIFY(updated->waitForFinished(30000));
    QCOMPARE(updated->exitCode(), 0);
}

// A swap that an update had to leave for later is carried out when the program next starts.
void HopletTest::swapLeftPendingIsFinishedAtStart() {
    const QString program = FHome->filePath(QStringLiteral("installed/prog"));
    QVERIFY(QDir().mkpath(FHome->filePath(QStringLiteral("installed"))));
    for (const auto& [path, content] : {std::pair{program, "old"}, std::pair{program + ".new", "new"}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TPendingMoves pending(FHome->filePath(QStringLiteral("config/bramblenest/pending-moves.json")));
    QVERIFY(pending.Add(
        {{program + QStringLiteral(".backup"), program}, {program, program + QStringLiteral(".new")}}));

    QProcess* started = Start();
    QVERIFY(WaitForLockHolder());
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pending.Path()), 30000);
    auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QCOMPARE(read(program), QByteArray("new"));
    QCOMPARE(read(program + QStringLiteral(".backup")), QByteArray("old"));
    QVERIFY(!QFile::exists(program + QStringLiteral(".new")));
    ::kill(static_cast<pid_t>(started->processId()), SIGTERM);
    QVERIFY(started->waitForFinished(30000));
}

QTEST_MAIN(HopletTest)
#include "hoplet_test.moc"
