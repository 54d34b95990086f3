#include "platform/nest_error.h"
#include "server/lookup_table.h"
#include "support/db_test_support.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QTest>

#include <memory>

// The lookup lists in real drop-down lists.
class LookupComboTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void itemsCarryTheirEntriesInListOrder();
    void selectionWithoutItemIsAnError();
    void itemOfAnotherListIsAnError();

private:
    QString SelectedIdError(const TBaseCustomLookUpTable& list, QComboBox& combo);

    std::unique_ptr<TDbConnection> FConnection;
    std::unique_ptr<TCountryLookUp> FCountries;
    std::unique_ptr<TLanguageLookUp> FLanguages;
};

void LookupComboTest::initTestCase() {
    try {
        FConnection = std::make_unique<TDbConnection>(TestSupport::TestDbSettings());
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    FCountries = std::make_unique<TCountryLookUp>(FConnection.get());
    FCountries->Refresh();
    FLanguages = std::make_unique<TLanguageLookUp>(FConnection.get());
    FLanguages->Refresh();
}

QString LookupComboTest::SelectedIdError(const TBaseCustomLookUpTable& list, QComboBox& combo) {
    try {
        list.GetSelectedId(&combo);
    } catch (const ENestError& e) {
        return e.Message();
    }
    return QString();
}

void LookupComboTest::itemsCarryTheirEntriesInListOrder() {
    QComboBox combo;
    combo.show();
    FCountries->FillCombo(&combo);
    QCOMPARE(combo.count(), FCountries->Count());
    for (int i = 0; i < combo.count(); ++i)
        QCOMPARE(combo.itemText(i), FCountries->Entry(i)->Name);

    // The user picks an entry with the keyboard.
    combo.setFocus();
    combo.setCurrentIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down);
    QTest::keyClick(&combo, Qt::Key_Down);
    QCOMPARE(combo.currentIndex(), 2);
    QCOMPARE(FCountries->GetSelectedId(&combo), FCountries->Entry(2)->Id);
    QString name;
    FCountries->GetName(FCountries->GetSelectedId(&combo), name);
    QCOMPARE(name, combo.currentText());
    TestSupport::SaveScreenshot(&combo, QStringLiteral("lookup_combo_countries"));
}

void LookupComboTest::selectionWithoutItemIsAnError() {
    // A list with no entries adds nothing.
    QComboBox combo;
    TReligonLookUp empty(FConnection.get());
    empty.FillCombo(&combo);
    QCOMPARE(combo.count(), 0);
    QCOMPARE(SelectedIdError(*FLanguages, combo),
             QStringLiteral("Could not get selected. List index out of bounds (-1)."));
    FLanguages->FillCombo(&combo);
    combo.setCurrentIndex(-1);
    QCOMPARE(SelectedIdError(*FLanguages, combo),
             QStringLiteral("Could not get selected. List index out of bounds (-1)."));
}

void LookupComboTest::itemOfAnotherListIsAnError() {
    QComboBox combo;
    FLanguages->FillCombo(&combo);
    combo.setCurrentIndex(0);
    QVERIFY(SelectedIdError(*FCountries, combo).startsWith(QStringLiteral("Could not get selected. ")));
    QCOMPARE(FLanguages->GetSelectedId(&combo), FLanguages->Entry(0)->Id);
}

QTEST_MAIN(LookupComboTest)
#include "lookup_combo_test.moc"
