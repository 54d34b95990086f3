#pragma once

#include <QString>

#include <stdexcept>
#include <string>
#include <utility>

// The program's general failure. Messages are UTF-8 and nest fixed prefixes as a failure travels outwards:
// "Could not populate list. Could not run python script. <cause>".
class ENestError : public std::runtime_error {
public:
    explicit ENestError(const std::string& message) : std::runtime_error(message) {}
    explicit ENestError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

inline QString ErrorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Runs f; any failure inside it is raised again as an ENestError whose message is prefix + the cause's
// message.
template <class F> decltype(auto) WithPrefix(const char* prefix, F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const std::exception& e) {
        throw ENestError(std::string(prefix) + e.what());
    }
}
