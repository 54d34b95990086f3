#pragma once

#include <QString>
#include <QStringList>

// The program's script engine (`PE`): the embedded CPython interpreter that runs the video-search scripts.
// The interpreter lives in a library of its own, loaded when it first starts (content/script_host.h).
//
// The interpreter exists once per process. The first Initialise starts it on the calling thread, which should
// be the thread that ends the process (the user-interface thread): the interpreter is finalised when the
// process ends, on that thread, after any running script has finished. After Initialise the interpreter lock
// is released, so any thread may run scripts; every entry below takes the lock itself.
//
// Scripts share the globals of "__main__", which holds the script variable RESULTVAR (an object with a
// `Value` attribute). RunAndRead is one unit under the process-wide run lock: no other script runs between
// a script and the read of its result, so two lists searching at the same time never read each other's feed.
//
// Every engine object is a handle on the same interpreter; it owns no Python objects, so it may be created
// and destroyed at any time (before or after the interpreter exists).
class TScriptEngine {
public:
    // The name of the script variable in "__main__".
    static constexpr const char* ResultVarName = "RESULTVAR";

    TScriptEngine() = default;
    TScriptEngine(const TScriptEngine&) = delete;
    TScriptEngine& operator=(const TScriptEngine&) = delete;

    // Starts the interpreter when it is not running yet (standard library kept, no user site folder, no
    // environment variables read) and puts moduleFolders, in their order, in front of sys.path (a folder
    // already there moves to the front). Creates RESULTVAR when "__main__" has none. Raises ENestError when
    // the interpreter cannot start or has been finalised.
    void Initialise(const QStringList& moduleFolders);

    // Prepares the start without starting: the interpreter starts, with these module folders, when it is
    // first needed (by the first script, by Initialise or by StartIfPending) and then runs startLines before
    // anything else. Starting costs the interpreter's memory (about 5 MiB) and some 20 ms, which a run of
    // the program that never searches need not pay. When the interpreter runs already, this is
    // Initialise(moduleFolders) followed by Run(startLines). A start that fails is reported by every later
    // use; start lines that fail are written to standard error, and the start counts.
    void InitialiseOnFirstUse(const QStringList& moduleFolders, const QStringList& startLines);

    // Whether a start waits for the interpreter's first use.
    static bool StartPending();

    // Replaces the lines a pending start runs first. Returns false, and changes nothing, when no start is
    // pending.
    static bool ReplacePendingStartLines(const QStringList& startLines);

    // Starts a pending interpreter now, on the calling thread. The first use starts it on whichever thread
    // makes it; when that is not the thread that ends the process, the interpreter is left to the end of the
    // process (see Finalise). Raises ENestError when the start fails.
    void StartIfPending();

    // Whether the interpreter runs (started and not yet finalised).
    static bool Running();

    // The folders of a module path value as the start-up writes it ("<dir>/Python23/Lib;<dir>/...").
    static QStringList SplitModulePath(const QString& modulePath);

    // Runs the lines as one script in "__main__" and returns str(RESULTVAR.Value) as text. RESULTVAR.Value is
    // None before the script runs, so a script that stores nothing reads "None" and never an earlier result.
    // A failing script raises ENestError whose message is the interpreter's ("<type>: <text>").
    QString RunAndRead(const QStringList& lines);

    // The two halves of RunAndRead, each taking the run lock on its own (so another script may run between
    // them). Run does not reset RESULTVAR.Value.
    void Run(const QStringList& lines);
    QString ResultText();

    // Finalises the interpreter now: waits for a running script, then ends the interpreter. Later runs raise
    // ENestError. Must be called on the thread that started the interpreter; elsewhere it does nothing and
    // the interpreter is left to the end of the process. A start still pending is dropped, wherever this is
    // called. Called by itself when the process ends.
    static void Finalise();
};

// The interpreter's library in the program's folder (content/script_host.h).
QString ScriptHostLibraryPath();
