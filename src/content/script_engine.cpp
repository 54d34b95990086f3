#include "content/script_engine.h"

#include "content/script_host.h"
#include "platform/nest_error.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class TInterpreterState { NotStarted, Running, Finalised };

// The process's one interpreter. Created on first use and never destroyed, so that it outlives every engine
// object and every static; the interpreter itself is finalised by Finalise (at the latest at process exit).
struct TInterpreter {
    // Held while the interpreter starts or ends, while a script runs and while its result is read. Always
    // taken before the interpreter lock (never while holding it), so the two cannot deadlock.
    std::mutex RunLock;
    // Written under RunLock; read without it by Running().
    std::atomic<TInterpreterState> State{TInterpreterState::NotStarted};
    // Guarded by RunLock.
    std::thread::id Owner;
    const TScriptHostApi* Api = nullptr; // the interpreter's library, once loaded
    // A start prepared for the first use (guarded by RunLock; the flag mirrors it for StartPending), and
    // the message of a start that failed.
    struct TPendingStart {
        QStringList ModuleFolders;
        QStringList StartLines;
    };
    std::optional<TPendingStart> Pending;
    std::atomic<bool> PendingFlag{false};
    std::string StartFailure;
};

TInterpreter& Host() {
    static TInterpreter* host = new TInterpreter;
    return *host;
}

void FinaliseAtExit() {
    TScriptEngine::Finalise();
}

std::string Source(const QStringList& lines) {
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}

std::vector<std::string> Folders(const QStringList& moduleFolders) {
    std::vector<std::string> folders;
    for (const QString& folder : moduleFolders) {
        if (!folder.trimmed().isEmpty())
            folders.push_back(folder.toStdString());
    }
    return folders;
}

// The interpreter's library from the program's folder, loaded once; its symbols, and libpython's, are made
// global so that the standard library's extension modules find the interpreter they are built against.
const TScriptHostApi* LoadHost(std::string& error) {
    QLibrary library(ScriptHostLibraryPath());
    library.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ExportExternalSymbolsHint);
    if (!library.load()) {
        error = library.errorString().toStdString();
        return nullptr;
    }
    auto entry = reinterpret_cast<TScriptHostApiFunction>(library.resolve(ScriptHostApiSymbol));
    const TScriptHostApi* api = entry ? entry() : nullptr;
    if (!api || api->Version != ScriptHostApiVersion) {
        error = (library.fileName() + QStringLiteral(" belongs to another version of the program."))
                    .toStdString();
        return nullptr;
    }
    return api;
}

// Runs work holding the interpreter lock; work returns false with the interpreter's message, which becomes
// an ENestError.
template <class F> void Locked(const TScriptHostApi& api, F&& work) {
    struct TLock {
        const TScriptHostApi& Api;
        void* Token;
        ~TLock() { Api.Release(Token); }
    };
    std::string failure;
    bool done = false;
    {
        TLock lock{api, api.Acquire()};
        done = work(failure);
    }
    if (!done)
        throw ENestError(failure);
}

// Starts the interpreter on this thread, RunLock held: the module folders first, then the start lines. A
// failing start is kept for the later uses.
void StartHere(TInterpreter& host, const QStringList& moduleFolders, const QStringList& startLines) {
    std::string failure;
    if (!host.Api)
        host.Api = LoadHost(failure);
    if (!host.Api || !host.Api->Start(failure)) {
        host.StartFailure = "The script engine could not start: " + failure;
        throw ENestError(host.StartFailure);
    }
    host.StartFailure.clear();
    host.Owner = std::this_thread::get_id();
    host.State = TInterpreterState::Running;
    std::atexit(FinaliseAtExit);

    const TScriptHostApi& api = *host.Api;
    const bool prepared = api.PrepareMain(Folders(moduleFolders), TScriptEngine::ResultVarName, failure);
    std::string startFailure;
    if (prepared && !startLines.isEmpty() && !api.Exec(Source(startLines), startFailure))
        std::fprintf(stderr, "The script engine's start script failed: %s\n", startFailure.c_str());
    api.ReleaseStartingThread(); // from here on any thread may take the interpreter lock
    if (!prepared)
        throw ENestError(failure);
}

std::optional<TInterpreter::TPendingStart> TakePending(TInterpreter& host) {
    std::optional<TInterpreter::TPendingStart> pending = std::move(host.Pending);
    host.Pending.reset();
    host.PendingFlag = false;
    return pending;
}

void StartPendingHere(TInterpreter& host) {
    if (host.State != TInterpreterState::NotStarted || !host.Pending)
        return;
    const TInterpreter::TPendingStart pending = *TakePending(host);
    StartHere(host, pending.ModuleFolders, pending.StartLines);
}

// Runs work holding the run lock and the interpreter lock (a start prepared for the first use happens
// first); work returns false with the interpreter's message, which becomes an ENestError.
template <class F> void WithInterpreter(F&& work) {
    TInterpreter& host = Host();
    std::lock_guard lock(host.RunLock);
    StartPendingHere(host);
    if (host.State != TInterpreterState::Running) {
        if (host.State == TInterpreterState::NotStarted && !host.StartFailure.empty())
            throw ENestError(host.StartFailure);
        throw ENestError(std::string(host.State == TInterpreterState::Finalised
                                         ? "The script engine has been shut down."
                                         : "The script engine has not been initialised."));
    }
    Locked(*host.Api, [&](std::string& failure) { return work(*host.Api, failure); });
}

} // namespace

QString ScriptHostLibraryPath() {
    // Read from the process's own link rather than QCoreApplication: the first start may come from any
    // thread.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
           QStringLiteral("/libbramblenest_script.so");
}

void TScriptEngine::Initialise(const QStringList& moduleFolders) {
    TInterpreter& host = Host();
    {
        std::lock_guard lock(host.RunLock);
        if (host.State == TInterpreterState::NotStarted) {
            // A start prepared for the first use starts now, with these folders.
            const std::optional<TInterpreter::TPendingStart> pending = TakePending(host);
            StartHere(host, moduleFolders, pending ? pending->StartLines : QStringList());
            return;
        }
    }
    WithInterpreter([&](const TScriptHostApi& api, std::string& failure) {
        return api.PrepareMain(Folders(moduleFolders), ResultVarName, failure);
    });
}

void TScriptEngine::InitialiseOnFirstUse(const QStringList& moduleFolders, const QStringList& startLines) {
    TInterpreter& host = Host();
    {
        std::lock_guard lock(host.RunLock);
        if (host.State == TInterpreterState::NotStarted) {
            host.Pending = TInterpreter::TPendingStart{moduleFolders, startLines};
            host.PendingFlag = true;
            return;
        }
    }
    WithInterpreter([&](const TScriptHostApi& api, std::string& failure) {
        return api.PrepareMain(Folders(moduleFolders), ResultVarName, failure) &&
               api.Exec(Source(startLines), failure);
    });
}

bool TScriptEngine::StartPending() {
    return Host().PendingFlag;
}

bool TScriptEngine::ReplacePendingStartLines(const QStringList& startLines) {
    TInterpreter& host = Host();
    std::lock_guard lock(host.RunLock);
    if (!host.Pending)
        return false;
    host.Pending->StartLines = startLines;
    return true;
}

void TScriptEngine::StartIfPending() {
    TInterpreter& host = Host();
    std::lock_guard lock(host.RunLock);
    StartPendingHere(host);
}

bool TScriptEngine::Running() {
    return Host().State == TInterpreterState::Running;
}

QStringList TScriptEngine::SplitModulePath(const QString& modulePath) {
    QStringList folders;
    for (const QString& item : modulePath.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString folder = item.trimmed();
        if (!folder.isEmpty())
            folders.append(folder);
    }
    return folders;
}

QString TScriptEngine::RunAndRead(const QStringList& lines) {
    std::string text;
    WithInterpreter([&](const TScriptHostApi& api, std::string& failure) {
        return api.ResetResult(ResultVarName, failure) && api.Exec(Source(lines), failure) &&
               api.ReadResult(ResultVarName, text, failure);
    });
    return QString::fromStdString(text);
}

void TScriptEngine::Run(const QStringList& lines) {
    WithInterpreter(
        [&](const TScriptHostApi& api, std::string& failure) { return api.Exec(Source(lines), failure); });
}

QString TScriptEngine::ResultText() {
    std::string text;
    WithInterpreter([&](const TScriptHostApi& api, std::string& failure) {
        return api.ReadResult(ResultVarName, text, failure);
    });
    return QString::fromStdString(text);
}

void TScriptEngine::Finalise() {
    TInterpreter& host = Host();
    std::lock_guard lock(host.RunLock); // waits for a running script
    if (host.State == TInterpreterState::NotStarted && TakePending(host)) {
        host.State = TInterpreterState::Finalised; // a start that had not happened never will
        return;
    }
    if (host.State != TInterpreterState::Running || std::this_thread::get_id() != host.Owner)
        return;
    host.State = TInterpreterState::Finalised;
    host.Api->RestoreStartingThread(); // this thread takes the interpreter lock back
    host.Api->Finalize();              // and ends the interpreter
}
