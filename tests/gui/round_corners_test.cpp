#include "app/globlib.h"
#include "support/test_support.h"

#include <QLabel>
#include <QTest>

class RoundCornersTest : public QObject {
    Q_OBJECT
private slots:
    void cornersAreCutAndTheRestShows();
};

void RoundCornersTest::cornersAreCutAndTheRestShows() {
    QWidget window;
    window.resize(300, 200);
    auto* thumb = new QLabel(QStringLiteral("thumbnail"), &window);
    thumb->setGeometry(20, 20, 120, 140);
    thumb->setAutoFillBackground(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TGlobLib::RoundCorners(thumb);
    const QRegion mask = thumb->mask();
    QVERIFY(!mask.isEmpty());
    for (const QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 139), QPoint(119, 139)})
        QVERIFY2(!mask.contains(corner),
                 qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
    for (const QPoint inside : {QPoint(60, 70), QPoint(10, 1), QPoint(1, 10), QPoint(60, 0), QPoint(0, 70)})
        QVERIFY2(mask.contains(inside),
                 qPrintable(QStringLiteral("point %1,%2").arg(inside.x()).arg(inside.y())));
    TestSupport::SaveScreenshot(&window, QStringLiteral("round_corners"));
}

QTEST_MAIN(RoundCornersTest)
#include "round_corners_test.moc"
