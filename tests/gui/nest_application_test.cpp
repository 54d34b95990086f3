#include "app/nest_application.h"
#include "support/test_support.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

// The application object's general error report: a failure that escapes an event handler is shown in the
// message dialog, and the message loop goes on.
class NestApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void failureInAnEventHandlerIsShownAndTheLoopGoesOn();
};

void NestApplicationTest::failureInAnEventHandlerIsShownAndTheLoopGoesOn() {
    QString title;
    QString message;
    bool laterEventRan = false;
    TestSupport::WhenModalShown([&](QWidget* dialog) {
        title = dialog->findChild<QLabel*>(QStringLiteral("lblTitle"))->text();
        message = dialog->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
        TestSupport::SaveScreenshot(dialog, QStringLiteral("general_error_report"));
        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("sbOK")), Qt::LeftButton);
    });
    QTimer::singleShot(0, qApp,
                       [] { throw std::runtime_error("Could not add content. The server went away."); });
    QTimer::singleShot(200, qApp, [&] { laterEventRan = true; });
    QTRY_VERIFY_WITH_TIMEOUT(laterEventRan, 10000);
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(message, QStringLiteral("Could not add content. The server went away."));
}

int main(int argc, char** argv) {
    TNestApplication app(argc, argv);
    NestApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "nest_application_test.moc"
