#include "platform/nest_error.h"
#include "server/dm.h"
#include "server/lookup_table.h"
#include "support/db_test_support.h"

#include <gtest/gtest.h>

namespace {

const QString ConnectionPrefix = QStringLiteral("Database conntection Error. ");

QString ConnectError(TfrmDM& dm) {
    try {
        dm.Connect();
    } catch (const ENestError& e) {
        return e.Message();
    }
    return QString();
}

TEST(FrmDM, ConnectOpensTheConnectionAndFillsTheThreeLists) {
    TfrmDM dm(TestSupport::TestDbSettings());
    EXPECT_FALSE(dm.mySQLDB->Connected());
    dm.Connect();
    EXPECT_TRUE(dm.mySQLDB->Connected());
    ASSERT_NE(dm.CountryLookUp, nullptr);
    ASSERT_NE(dm.ReligonLookUp, nullptr);
    ASSERT_NE(dm.LanguageLookUp, nullptr);
    QString name;
    dm.CountryLookUp->GetName(QStringLiteral("250"), name);
    EXPECT_EQ(name, QStringLiteral("France"));
    dm.ReligonLookUp->GetName(QStringLiteral("1"), name);
    EXPECT_EQ(name, QStringLiteral("No religion"));
    dm.LanguageLookUp->GetName(QStringLiteral("fr"), name);
    EXPECT_EQ(name, QStringLiteral("Français"));
    EXPECT_GT(dm.CountryLookUp->Count(), 10);
    EXPECT_GT(dm.ReligonLookUp->Count(), 2);
    EXPECT_GT(dm.LanguageLookUp->Count(), 2);

    dm.Close();
    EXPECT_FALSE(dm.mySQLDB->Connected());
    EXPECT_GT(dm.CountryLookUp->Count(), 10);
}

TEST(FrmDM, ServerDownIsAConnectionError) {
    TDbSettings s = TestSupport::TestDbSettings();
    s.Port = TestSupport::FreePort();
    TfrmDM dm(s);
    const QString error = ConnectError(dm);
    EXPECT_TRUE(error.startsWith(ConnectionPrefix + QStringLiteral("Can't connect"))) << error.toStdString();
    EXPECT_FALSE(dm.mySQLDB->Connected());
}

TEST(FrmDM, RefusedLoginAndMissingDatabaseAreConnectionErrors) {
    TDbSettings wrongPassword = TestSupport::TestDbSettings();
    wrongPassword.Password = QStringLiteral("x") + wrongPassword.Password;
    TDbSettings noDatabase = TestSupport::TestDbSettings();
    noDatabase.Database = QStringLiteral("bn_no_such_database");
    for (const TDbSettings& s : {wrongPassword, noDatabase}) {
        TfrmDM dm(s);
        const QString error = ConnectError(dm);
        EXPECT_TRUE(error.startsWith(ConnectionPrefix + QStringLiteral("Access denied")))
            << error.toStdString();
    }
}

// The login succeeds, but a lookup list cannot be filled: start-up must still stop with the connection
// error.
TEST(FrmDM, LookupProceduresFailingAfterAGoodLoginAreConnectionErrors) {
    TestSupport::TPrivateCentralServer& server = TestSupport::SharedPrivateServer();
    const QString country = QStringLiteral(
        "CREATE PROCEDURE st_get_country() SELECT 250 AS country_id, 'France' AS country_name;\n");
    const QString religon = QStringLiteral(
        "CREATE PROCEDURE st_get_religon() SELECT 1 AS religon_id, 'No religion' AS religon_name;\n");
    struct Case {
        const char* database;
        QString sql;
        QString expected; // the message after the prefix starts with this
    };
    const Case cases[] = {
        {"bn_no_procedures", QString(),
         QStringLiteral("PROCEDURE bn_no_procedures.st_get_country does not exist")},
        {"bn_religon_raises",
         country +
             QStringLiteral("CREATE PROCEDURE st_get_religon() SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                            "'Religions are being rebuilt.';\n"),
         QStringLiteral("Religions are being rebuilt.")},
        {"bn_language_missing", country + religon,
         QStringLiteral("PROCEDURE bn_language_missing.st_get_language does not exist")},
        {"bn_language_columns",
         country + religon +
             QStringLiteral(
                 "CREATE PROCEDURE st_get_language() SELECT 'en' AS language_id, 'English' AS name;\n"),
         QStringLiteral("Could not populate list. Field \"language_name\" not found")},
    };
    for (const Case& c : cases) {
        const QString database = QString::fromLatin1(c.database);
        server.AddDatabase(database, c.sql);
        TfrmDM dm(server.Settings(database));
        const QString error = ConnectError(dm);
        EXPECT_TRUE(error.startsWith(ConnectionPrefix + c.expected))
            << c.database << ": " << error.toStdString();
    }
}

TEST(FrmDM, ProcedureObjectsUseTheProgramsConnectionByDefault) {
    TfrmDM dm(TestSupport::TestDbSettings());
    dm.Connect();
    frmDM = &dm;
    TCountryLookUp countries;
    EXPECT_EQ(countries.Connection(), dm.mySQLDB);
    countries.Refresh();
    EXPECT_EQ(countries.Count(), dm.CountryLookUp->Count());
    frmDM = nullptr;
}

} // namespace
