// The main window opens for the children when the search scripts cannot be loaded (a broken or missing
// interpreter library): only the guardian's searches need them. A program of its own, as the interpreter
// starts once per process.
#include "child/child_flash_thumbnail.h"
#include "child/main_form.h"
#include "content/script_engine.h"
#include "platform/interpreter_module_path.h"
#include "platform/nest_error.h"
#include "platform/reg_store.h"
#include "profiles/users.h"
#include "support/test_support.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class MainFormNoScriptsTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowOpensWithoutTheSearchModules();
};

void MainFormNoScriptsTest::mainWindowOpensWithoutTheSearchModules() {
    QTemporaryDir dir;
    QTemporaryDir emptyProgramDir; // no Python23 folder: the gdata module cannot be found
    TRegStore store(dir.filePath(QStringLiteral("registry.sqlite3")));
    WriteInterpreterModulePath(store, emptyProgramDir.path());
    TGuardian guardian(store);
    TUsers children(store, nullptr);
    const QString id = QStringLiteral("{C0000001-AAAA-BBBB-CCCC-DDDDDDDDDDDD}");
    auto profile = children.NewProfile(id);
    profile->SetID(id);
    profile->SetName(QStringLiteral("Ann"));
    profile->SetAge(QStringLiteral("5"));
    profile->SetDateCreated(TUser::DateText(QDate::currentDate()));
    children.Save(std::move(profile));

    std::unique_ptr<TfrmMain> window;
    try {
        window = std::make_unique<TfrmMain>(store, children, guardian);
    } catch (const std::exception& e) {
        QFAIL(
            qPrintable(QStringLiteral("the main window was not made: %1").arg(QString::fromUtf8(e.what()))));
    }
    window->setGeometry(0, 0, 1024, 768);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->CountChildTiles(), 1);

    // The window has not started the interpreter; the first search starts it and says why it cannot run.
    QVERIFY(!TScriptEngine::Running());
    QVERIFY(TScriptEngine::StartPending());
    QString failure;
    try {
        window->PE.RunAndRead({QStringLiteral("import gdata.youtube.service")});
    } catch (const ENestError& e) {
        failure = e.Message();
    }
    QVERIFY2(failure.startsWith(QStringLiteral("ModuleNotFoundError: No module named 'gdata'")),
             qPrintable(failure));
    QVERIFY(TScriptEngine::Running());
}

QTEST_MAIN(MainFormNoScriptsTest)
#include "main_form_no_scripts_test.moc"
