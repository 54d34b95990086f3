#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace TestSupport {

// Saves a picture of the window under the build tree's test-screenshots folder, so its look can be reviewed.
void SaveScreenshot(QWidget* window, const QString& name);

// Runs action on the next modal window as soon as it is shown (polling the event loop), for driving dialogs
// that a call under test runs with exec(). Gives up after timeoutMs.
void WhenModalShown(const std::function<void(QWidget*)>& action, int timeoutMs = 10000);

// An environment setting the test script provides (ports of the servers it started); empty when missing.
QString TestEnv(const char* name);

// The folder of the built programs (the program itself and its module folders).
QString ProgramDir();

} // namespace TestSupport
