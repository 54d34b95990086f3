// Python's headers use the word "slots", which Qt defines as a macro: they come first, without it.
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#pragma pop_macro("slots")

#include "content/script_engine.h"

#include "platform/nest_error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace py = pybind11;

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
    std::optional<py::scoped_interpreter> Interpreter;
    std::optional<py::gil_scoped_release> Released; // the starting thread's state while others may run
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

// UTF-8 text of str(obj); characters that cannot be encoded (lone surrogates) become "?".
std::string Utf8Str(py::handle obj) {
    py::str text(obj);
    py::object bytes =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "replace"));
    if (!bytes)
        throw py::error_already_set();
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.ptr(), &data, &size) != 0)
        throw py::error_already_set();
    return std::string(data, static_cast<std::size_t>(size));
}

// "<type>: <text>" of a Python error, the type qualified by its module unless it is a built-in one (as the
// interpreter prints it).
std::string ErrorMessage(const py::error_already_set& error) {
    try {
        py::handle type = error.type();
        std::string name = Utf8Str(type.attr("__qualname__"));
        const std::string module = Utf8Str(type.attr("__module__"));
        if (module != "builtins" && module != "__main__")
            name = module + "." + name;
        const std::string text = error.value() ? Utf8Str(error.value()) : std::string();
        return text.empty() ? name : name + ": " + text;
    } catch (const std::exception&) {
        return error.what();
    }
}

std::string Source(const QStringList& lines) {
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}

void StartPendingHere(TInterpreter& host);

// Runs work holding the run lock and the interpreter lock; a Python error becomes an ENestError carrying the
// interpreter's message. A start prepared for the first use happens first.
template <class F> auto WithInterpreter(F&& work) {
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
    std::string failure;
    {
        py::gil_scoped_acquire gil;
        try {
            return work();
        } catch (const py::error_already_set& e) {
            failure = ErrorMessage(e);
        } catch (const py::cast_error& e) {
            failure = std::string("TypeError: ") + e.what();
        }
    }
    throw ENestError(failure);
}

py::module_ MainModule() {
    return py::module_::import("__main__");
}

void Exec(const QStringList& lines) {
    py::object globals = MainModule().attr("__dict__");
    py::object builtins = py::module_::import("builtins");
    py::object code = builtins.attr("compile")(py::str(Source(lines)), "<script>", "exec");
    py::object result =
        py::reinterpret_steal<py::object>(PyEval_EvalCode(code.ptr(), globals.ptr(), globals.ptr()));
    if (!result)
        throw py::error_already_set();
}

std::string ReadResult() {
    return Utf8Str(MainModule().attr(TScriptEngine::ResultVarName).attr("Value"));
}

void ResetResult() {
    MainModule().attr(TScriptEngine::ResultVarName).attr("Value") = py::none();
}

// Module folders in front of sys.path, in their order; the rest keeps its order. RESULTVAR when missing.
void PrepareMain(const QStringList& moduleFolders) {
    py::list path = py::module_::import("sys").attr("path");
    py::list front;
    for (const QString& folder : moduleFolders) {
        if (!folder.trimmed().isEmpty())
            front.append(py::str(folder.toStdString()));
    }
    py::list rest;
    for (py::handle item : path) {
        if (!front.contains(item))
            rest.append(item);
    }
    path.attr("clear")();
    path.attr("extend")(front);
    path.attr("extend")(rest);
    py::module_::import("importlib").attr("invalidate_caches")();

    py::module_ main = MainModule();
    if (!py::hasattr(main, TScriptEngine::ResultVarName))
        main.attr(TScriptEngine::ResultVarName) = py::module_::import("types").attr("SimpleNamespace")();
    if (!py::hasattr(main.attr(TScriptEngine::ResultVarName), "Value"))
        main.attr(TScriptEngine::ResultVarName).attr("Value") = py::none();
}

void Start() {
    TInterpreter& host = Host();
    // Isolated: no PYTHON* environment variables, no user site folder, no signal handlers of its own; the
    // standard library and the system's site packages stay on sys.path.
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    try {
        host.Interpreter.emplace(&config, 0, nullptr, false);
    } catch (const std::exception& e) {
        throw ENestError(std::string("The script engine could not start: ") + e.what());
    }
    // pybind11 keeps per-module data in a function-local static that its finalisation touches; creating it
    // now, before the exit handler is registered, keeps it alive until that handler has run.
    py::detail::get_local_internals();
    host.Owner = std::this_thread::get_id();
    host.State = TInterpreterState::Running;
    std::atexit(FinaliseAtExit);
}

// Starts the interpreter on this thread, RunLock held: the module folders first, then the start lines. A
// failing start is kept for the later uses.
void StartHere(TInterpreter& host, const QStringList& moduleFolders, const QStringList& startLines) {
    try {
        Start();
    } catch (const ENestError& e) {
        host.StartFailure = e.what();
        throw;
    }
    host.StartFailure.clear();
    std::string failure;
    try {
        PrepareMain(moduleFolders);
    } catch (const py::error_already_set& e) {
        failure = ErrorMessage(e);
    }
    if (failure.empty() && !startLines.isEmpty()) {
        try {
            Exec(startLines);
        } catch (const py::error_already_set& e) {
            std::fprintf(stderr, "The script engine's start script failed: %s\n", ErrorMessage(e).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "The script engine's start script failed: %s\n", e.what());
        }
    }
    host.Released.emplace(); // from here on any thread may take the interpreter lock
    if (!failure.empty())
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

} // namespace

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
    WithInterpreter([&] { PrepareMain(moduleFolders); });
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
    WithInterpreter([&] {
        PrepareMain(moduleFolders);
        Exec(startLines);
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
    const std::string text = WithInterpreter([&] {
        ResetResult();
        Exec(lines);
        return ReadResult();
    });
    return QString::fromStdString(text);
}

void TScriptEngine::Run(const QStringList& lines) {
    WithInterpreter([&] { Exec(lines); });
}

QString TScriptEngine::ResultText() {
    return QString::fromStdString(WithInterpreter([] { return ReadResult(); }));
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
    host.Released.reset();    // this thread takes the interpreter lock back
    host.Interpreter.reset(); // and ends the interpreter
}
