// The embedded interpreter, in the library the script engine loads on its first start
// (content/script_host.h).

// Python's headers use the word "slots", which Qt defines as a macro: they come first, without it.
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#pragma pop_macro("slots")

#include "content/script_host.h"

#include <optional>

namespace py = pybind11;

namespace {

std::optional<py::scoped_interpreter> Interpreter;
std::optional<py::gil_scoped_release> Released; // the starting thread's state while others may run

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

// Runs work; a Python error (or any other) becomes false with its message.
template <class F> bool Guarded(std::string& error, F&& work) {
    try {
        work();
        return true;
    } catch (const py::error_already_set& e) {
        error = ErrorMessage(e);
    } catch (const py::cast_error& e) {
        error = std::string("TypeError: ") + e.what();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

py::module_ MainModule() {
    return py::module_::import("__main__");
}

bool Start(std::string& error) {
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    try {
        Interpreter.emplace(&config, 0, nullptr, false);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // pybind11 keeps per-module data in a function-local static that its finalisation touches; creating it
    // now, before the engine registers its exit handler, keeps it alive until that handler has run.
    py::detail::get_local_internals();
    return true;
}

bool PrepareMain(const std::vector<std::string>& folders, const char* resultVar, std::string& error) {
    return Guarded(error, [&] {
        py::list path = py::module_::import("sys").attr("path");
        py::list front;
        for (const std::string& folder : folders)
            front.append(py::str(folder));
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
        if (!py::hasattr(main, resultVar))
            main.attr(resultVar) = py::module_::import("types").attr("SimpleNamespace")();
        if (!py::hasattr(main.attr(resultVar), "Value"))
            main.attr(resultVar).attr("Value") = py::none();
    });
}

bool Exec(const std::string& source, std::string& error) {
    return Guarded(error, [&] {
        py::object globals = MainModule().attr("__dict__");
        py::object builtins = py::module_::import("builtins");
        py::object code = builtins.attr("compile")(py::str(source), "<script>", "exec");
        py::object result =
            py::reinterpret_steal<py::object>(PyEval_EvalCode(code.ptr(), globals.ptr(), globals.ptr()));
        if (!result)
            throw py::error_already_set();
    });
}

bool ReadResult(const char* resultVar, std::string& text, std::string& error) {
    return Guarded(error, [&] { text = Utf8Str(MainModule().attr(resultVar).attr("Value")); });
}

bool ResetResult(const char* resultVar, std::string& error) {
    return Guarded(error, [&] { MainModule().attr(resultVar).attr("Value") = py::none(); });
}

void ReleaseStartingThread() {
    Released.emplace();
}

void RestoreStartingThread() {
    Released.reset();
}

void* Acquire() {
    return new py::gil_scoped_acquire;
}

void Release(void* token) {
    delete static_cast<py::gil_scoped_acquire*>(token);
}

void Finalize() {
    Interpreter.reset();
}

const TScriptHostApi Api{
    ScriptHostApiVersion,  Start,   PrepareMain, Exec,    ReadResult, ResetResult, ReleaseStartingThread,
    RestoreStartingThread, Acquire, Release,     Finalize};

} // namespace

extern "C" __attribute__((visibility("default"))) const TScriptHostApi* BramblenestScriptHostApi() {
    return &Api;
}
