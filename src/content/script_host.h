#pragma once

#include <string>
#include <vector>

// The embedded interpreter's side of the script engine. It lives in a library of its own
// (script_host_module.cpp, built as libbramblenest_script.so in the program's folder and linked with
// libpython), which the engine loads when the interpreter first starts: a run of the program that never
// searches neither loads nor starts the interpreter.
//
// The engine (script_engine.cpp) keeps the locking and the interpreter's state; the library only does what
// needs the interpreter. Failing functions return false with the interpreter's message ("<type>: <text>",
// the type qualified by its module unless it is a built-in one) in error.

// Bumped whenever the functions below change, so that a program and a library of different builds refuse
// each other instead of calling through the wrong table.
constexpr int ScriptHostApiVersion = 1;

struct TScriptHostApi {
    int Version;
    // Starts the interpreter (isolated: no PYTHON* environment variables, no user site folder, no signal
    // handlers of its own) on the calling thread, which then holds the interpreter lock.
    bool (*Start)(std::string& error);
    // The calling thread holds the interpreter lock for the functions below, up to Finalize.
    // The folders, in their order, in front of sys.path (the rest keeps its order); resultVar in "__main__"
    // (an object with a Value attribute) when it is missing.
    bool (*PrepareMain)(const std::vector<std::string>& folders, const char* resultVar, std::string& error);
    // Runs the source as one script in "__main__".
    bool (*Exec)(const std::string& source, std::string& error);
    // str(resultVar.Value) as UTF-8 (characters that cannot be encoded become "?"); and resultVar.Value =
    // None.
    bool (*ReadResult)(const char* resultVar, std::string& text, std::string& error);
    bool (*ResetResult)(const char* resultVar, std::string& error);
    // The starting thread lets the interpreter lock go, keeping its state; and takes it back.
    void (*ReleaseStartingThread)();
    void (*RestoreStartingThread)();
    // Any thread: takes the interpreter lock, and gives it back with the token Acquire returned.
    void* (*Acquire)();
    void (*Release)(void* token);
    // The starting thread, its state restored: ends the interpreter.
    void (*Finalize)();
};

// The name of the function the library exports; it returns the table.
inline constexpr const char* ScriptHostApiSymbol = "BramblenestScriptHostApi";
using TScriptHostApiFunction = const TScriptHostApi* (*)();
