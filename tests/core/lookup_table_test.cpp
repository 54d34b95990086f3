#include "platform/nest_error.h"
#include "server/lookup_table.h"
#include "support/db_test_support.h"

#include <gtest/gtest.h>

namespace {

// Each list in the server's row order, ids and names as the server's text.
TEST(LookUpTables, RefreshReadsEveryRowInTheServersOrder) {
    TDbConnection connection(TestSupport::TestDbSettings());
    TCountryLookUp countries(&connection);
    TReligonLookUp religions(&connection);
    TLanguageLookUp languages(&connection);
    for (TNestLookUpBaseTable* list :
         std::initializer_list<TNestLookUpBaseTable*>{&countries, &religions, &languages})
        list->Refresh();

    ASSERT_GT(countries.Count(), 10);
    // st_get_country orders by name.
    for (int i = 1; i < countries.Count(); ++i)
        EXPECT_LE(QString::localeAwareCompare(countries.Entry(i - 1)->Name, countries.Entry(i)->Name), 0);
    // st_get_religon orders by its integer id, which arrives as text.
    ASSERT_GT(religions.Count(), 2);
    for (int i = 0; i < religions.Count(); ++i)
        EXPECT_EQ(religions.Entry(i)->Id, QString::number(i + 1));
    QString name;
    languages.GetName(QStringLiteral("de"), name);
    EXPECT_EQ(name, QStringLiteral("Deutsch"));

    // A second refresh replaces the entries instead of adding to them.
    const int count = countries.Count();
    countries.Refresh();
    EXPECT_EQ(countries.Count(), count);
}

TEST(LookUpTables, GetNameMatchesExactlyAndLeavesTheNameAloneWhenNothingMatches) {
    TDbConnection connection(TestSupport::TestDbSettings());
    TLanguageLookUp languages(&connection);
    languages.Refresh();
    const std::pair<const char*, const char*> cases[] = {
        {"en", "English"},    {"EN", "unchanged"}, // case-sensitive
        {"en ", "unchanged"}, {"", "unchanged"},   {"xx", "unchanged"},
    };
    for (auto [id, expected] : cases) {
        QString name = QStringLiteral("unchanged");
        languages.GetName(QString::fromLatin1(id), name);
        EXPECT_EQ(name, QString::fromUtf8(expected)) << id;
    }
}

// Lists served by procedures of a test database: duplicates, an empty list and failures.
class LookUpTestDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestSupport::SharedPrivateServer().AddDatabase(QStringLiteral("bn_lookups"), QStringLiteral(R"(
DROP PROCEDURE IF EXISTS st_get_country;
CREATE PROCEDURE st_get_country()
  SELECT 7 AS country_id, 'First seven' AS country_name
  UNION ALL SELECT 3, 'Three'
  UNION ALL SELECT 7, 'Second seven';
DROP PROCEDURE IF EXISTS st_get_religon;
CREATE PROCEDURE st_get_religon() SELECT 1 AS religon_id, 'One' AS religon_name FROM DUAL WHERE FALSE;
DROP PROCEDURE IF EXISTS st_get_language;
CREATE PROCEDURE st_get_language() SELECT 'en' AS language_id, NULL AS language_name;
)"));
    }
    TDbSettings Settings() const {
        return TestSupport::SharedPrivateServer().Settings(QStringLiteral("bn_lookups"));
    }
};

TEST_F(LookUpTestDatabase, DuplicateIdsKeepBothRowsAndGetNameYieldsTheFirst) {
    TDbConnection connection(Settings());
    TCountryLookUp countries(&connection);
    countries.Refresh();
    ASSERT_EQ(countries.Count(), 3);
    EXPECT_EQ(countries.Entry(1)->Id, QStringLiteral("3"));
    QString name;
    countries.GetName(QStringLiteral("7"), name);
    EXPECT_EQ(name, QStringLiteral("First seven"));
}

TEST_F(LookUpTestDatabase, EmptyResultLeavesAnEmptyList) {
    TDbConnection connection(Settings());
    TReligonLookUp religions(&connection);
    religions.Refresh();
    EXPECT_EQ(religions.Count(), 0);
}

TEST_F(LookUpTestDatabase, NullNameReadsAsEmptyText) {
    TDbConnection connection(Settings());
    TLanguageLookUp languages(&connection);
    languages.Refresh();
    ASSERT_EQ(languages.Count(), 1);
    EXPECT_EQ(languages.Entry(0)->Name, QString());
}

TEST_F(LookUpTestDatabase, FillFailureCarriesItsPrefixAndKeepsNothingOpen) {
    TDbConnection connection(Settings());
    TCountryLookUp countries(&connection);
    countries.NameColumn = QStringLiteral("name");
    try {
        countries.Refresh();
        FAIL() << "no error";
    } catch (const ENestError& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("Could not populate list. Field \"name\" not found")))
            << e.what();
    }
    // The connection is free for the next call.
    countries.NameColumn = QStringLiteral("country_name");
    countries.Refresh();
    EXPECT_EQ(countries.Count(), 3);
}

} // namespace
