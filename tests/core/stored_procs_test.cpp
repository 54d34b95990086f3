/*
 * Checks the stored-procedure wrappers of the server library: their declared parameters against
 * the server's information_schema, how their setters turn text into parameter values, and what
 * their results and out parameters give back from a test database. Each wrapper takes a
 * TDbConnection; Set... calls fill parameters, Open runs a procedure that returns rows, walked
 * with First, Eof and Next, while ExecProc runs a reporting procedure whose out parameters are
 * read afterwards. Setter tests use a connection from empty settings and never open it;
 * StoredProcs tests each get a fresh connection to the test database, and two tests use a shared
 * private server.
 */
#include "platform/nest_error.h"
#include "server/stored_procs.h"
#include "support/db_test_support.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using TParamType = TNestBaseStoredProc::TParamType;
using TParamDirection = TNestBaseStoredProc::TParamDirection;

// The thirteen columns both the content match and the content detail results must contain;
// presence is checked, not order.
const QStringList ContentColumns = {
    QStringLiteral("content_id"),
    QStringLiteral("content_title"),
    QStringLiteral("content_url"),
    QStringLiteral("content_thumbnail"),
    QStringLiteral("content_type"),
    QStringLiteral("content_video_id"),
    QStringLiteral("content_video_desc"),
    QStringLiteral("content_video_duration"),
    QStringLiteral("search_string"),
    QStringLiteral("count_added"),
    QStringLiteral("count_flagged"),
    QStringLiteral("count_viewed"),
    QStringLiteral("fscore"),
};

// Pairs a server procedure name with a factory for its wrapper, so the contract test can build
// each wrapper on a connection of its choosing.
struct TWrapper {
    const char* name;
    std::function<std::unique_ptr<TNestBaseStoredProc>(TDbConnection*)> make;
};

const std::vector<TWrapper>& Wrappers() {
    // Built on the first call and kept for the program's life; these nine wrappers are the ones
    // whose parameters are compared with the server's.
    static const std::vector<TWrapper> wrappers = {
        {"st_get_country", [](TDbConnection* c) { return std::make_unique<TSPGetCountry>(c); }},
        {"st_get_religon", [](TDbConnection* c) { return std::make_unique<TSPGetReligon>(c); }},
        {"st_get_language", [](TDbConnection* c) { return std::make_unique<TSPGetLanguage>(c); }},
        {"st_get_content_match",
         [](TDbConnection* c) { return std::make_unique<TSPGetSuggestedContent>(c); }},
        {"st_get_content_detail", [](TDbConnection* c) { return std::make_unique<TSPGetContentDetail>(c); }},
        {"st_add_content_added", [](TDbConnection* c) { return std::make_unique<TSPAddContentAdded>(c); }},
        {"st_add_content_viewed", [](TDbConnection* c) { return std::make_unique<TSPAddContentViewed>(c); }},
        {"st_add_content_flagged",
         [](TDbConnection* c) { return std::make_unique<TSPAddContentFlagged>(c); }},
        {"st_insert_activations", [](TDbConnection* c) { return std::make_unique<TStInsertActivations>(c); }},
    };
    return wrappers;
}

QString UniqueUrl() {
    // A fresh UUID as 32 hex digits without braces makes each run's url new, so the add procedures
    // create content rather than finding an earlier row.
    return QStringLiteral("http://127.0.0.1:8765/v/test-") + QUuid::createUuid().toString(QUuid::Id128);
}

class StoredProcs : public ::testing::Test {
protected:
    // Each test gets its own connection, released with the fixture.
    void SetUp() override { FConnection = std::make_unique<TDbConnection>(TestSupport::TestDbSettings()); }

    // The row of a content id, or an empty map.
    std::map<QString, QString> Detail(const QString& id) {
        TSPGetContentDetail detail(FConnection.get());
        detail.Setf_content_id(id);
        detail.Open();
        std::map<QString, QString> row;
        // Reads the current row after Open; with no row the map stays empty, and indexing it later
        // yields empty strings.
        if (!detail.IsEmpty())
            for (const QString& c : detail.FieldNames())
                row[c] = detail.FieldAsString(c);
        return row;
    }

    std::unique_ptr<TDbConnection> FConnection;
};

// Names, order, types and directions of every wrapper's parameters are those of the server's procedures.
TEST(StoredProcContract, DeclaredParametersAreTheServersInOrder) {
    TestSupport::TPrivateCentralServer& server = TestSupport::SharedPrivateServer();
    // In C++ the pattern is st\\_%, so SQL receives st\_% and the underscore matches only itself;
    // rows come in parameter order within each procedure.
    const QString listing = server.AdminSql(
        QStringLiteral("bramblenest"),
        QStringLiteral(
            "SELECT SPECIFIC_NAME, PARAMETER_MODE, PARAMETER_NAME, DATA_TYPE FROM "
            "information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = 'bramblenest' AND ROUTINE_TYPE = "
            "'PROCEDURE' AND SPECIFIC_NAME LIKE 'st\\_%' ORDER BY SPECIFIC_NAME, ORDINAL_POSITION"));
    std::map<QString, QStringList> server_params;
    // One row per line with tab-separated fields; empty lines are skipped.
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        // Exactly "int" maps to int; any other type must contain "text" or "char" and compares as
        // text, so varchar(64) and longtext both become text.
        const QString type = f[3] == QLatin1String("int") ? QStringLiteral("int") : QStringLiteral("text");
        ASSERT_TRUE(type == QLatin1String("int") || f[3].contains(QLatin1String("text")) ||
                    f[3].contains(QLatin1String("char")))
            << line.toStdString();
        // Entries read like "IN f_content_id text", kept per procedure in ordinal order.
        server_params[f[0]] << f[1] + QLatin1Char(' ') + f[2] + QLatin1Char(' ') + type;
    }
    // The wrappers are built only to read their names and parameter lists; this connection is
    // never opened.
    TDbConnection unused(server.Settings());
    for (const TWrapper& w : Wrappers()) {
        auto proc = w.make(&unused);
        EXPECT_EQ(proc->ProcedureName(), QString::fromLatin1(w.name));
        QStringList declared;
        // Each declared parameter is rendered the same way: In as IN, any other direction as OUT,
        // Int32 as int, any other type as text.
        for (const auto& p : proc->Params())
            declared << (p.Direction == TParamDirection::In ? QStringLiteral("IN ")
                                                            : QStringLiteral("OUT ")) +
                            p.Name +
                            (p.Type == TParamType::Int32 ? QStringLiteral(" int") : QStringLiteral(" text"));
        // A procedure absent on the server gives an empty list here, so the comparison fails
        // unless the wrapper declares no parameters.
        EXPECT_EQ(declared, server_params[QString::fromLatin1(w.name)]) << w.name;
    }
}

// Exactly the title and search-text setters drop the four quote characters; the others store what they get.
TEST(StoredProcSetters, OnlyTitlesAndSearchTextsLoseQuoteCharacters) {
    // raw holds the four stripped characters ', ", % and * plus a backslash; stripped keeps the
    // letters and the backslash.
    const QString raw = QStringLiteral("a'b\"c%d*e\\f");
    const QString stripped = QStringLiteral("abcde\\f");
    // Setters only store values, so a connection from default settings suffices; nothing is
    // executed.
    TDbConnection unused(TDbSettings{});
    TSPAddContentAdded added(&unused);
    TSPAddContentViewed viewed(&unused);
    TSPAddContentFlagged flagged(&unused);
    TSPGetSuggestedContent match(&unused);
    TSPGetContentDetail detail(&unused);
    TStInsertActivations activation(&unused);
    struct Case {
        TNestBaseStoredProc* proc;
        std::function<void()> set;
        const char* param;
        bool strips;
    };
    // Each case calls one setter and names the parameter to read back; strips selects which result
    // is expected.
    const Case cases[] = {
        {&added, [&] { added.Setfcontent_title(raw); }, "fcontent_title", true},
        {&viewed, [&] { viewed.Setfcontent_title(raw); }, "fcontent_title", true},
        {&flagged, [&] { flagged.Setfcontent_title(raw); }, "fcontent_title", true},
        {&added, [&] { added.Setfsearch_string(raw); }, "fsearch_string", true},
        {&match, [&] { match.Setf_search_string(raw); }, "f_search_string", true},
        {&added, [&] { added.Setfcontent_url(raw); }, "fcontent_url", false},
        {&added, [&] { added.Setfcontent_type(raw); }, "fcontent_type", false},
        {&added, [&] { added.Setfcontent_video_id(raw); }, "fcontent_video_id", false},
        {&viewed, [&] { viewed.Setfcontent_video_desc(raw); }, "fcontent_video_desc", false},
        {&flagged, [&] { flagged.Setfcontent_video_duration(raw); }, "fcontent_video_duration", false},
        {&added, [&] { added.Setfcontent_thumbnail(raw); }, "fcontent_thumbnail", false},
        {&added, [&] { added.Setflanguage_id(raw); }, "flanguage_id", false},
        {&viewed, [&] { viewed.Setfsex(raw); }, "fsex", false},
        {&match, [&] { match.Setf_language_id(raw); }, "f_language_id", false},
        {&match, [&] { match.Setf_sex(raw); }, "f_sex", false},
        {&match, [&] { match.Setf_content_to_ignore(raw); }, "f_content_to_ignore", false},
        {&detail, [&] { detail.Setf_content_id(raw); }, "f_content_id", false},
        {&activation, [&] { activation.Setfactivation_id(raw); }, "factivation_id", false},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.proc->ParamAsString(QString::fromLatin1(c.param)), c.strips ? stripped : raw) << c.param;
    }
}

// Integer parameters carry the decimal value of their text; a text that is no number travels as NULL.
TEST(StoredProcSetters, IntegerParametersFromText) {
    TDbConnection unused(TDbSettings{});
    TSPAddContentFlagged flagged(&unused);
    // The text is trimmed and read as a 32-bit decimal: "7" and " 12 " give 7 and 12, while empty,
    // blank, non-numeric, fractional and too large texts (99999999999 exceeds 2147483647) give
    // NULL.
    const std::pair<const char*, const char*> cases[] = {
        {"7", "7"},      {" 12 ", "12"},   {"-1", "-1"},     {"", nullptr},
        {"  ", nullptr}, {"abc", nullptr}, {"3.5", nullptr}, {"99999999999", nullptr},
    };
    for (auto [text, value] : cases) {
        flagged.Setfage(QString::fromLatin1(text));
        flagged.Setfreligon_id(QString::fromLatin1(text));
        flagged.Setfcountry_id(QString::fromLatin1(text));
        flagged.Setfflag_score(QString::fromLatin1(text));
        for (const char* param : {"fage", "freligon_id", "fcountry_id", "fflag_score"}) {
            const QString name = QString::fromLatin1(param);
            EXPECT_EQ(flagged.ParamIsNull(name), value == nullptr) << param << " '" << text << "'";
            // A NULL parameter reads back as an empty string.
            EXPECT_EQ(flagged.ParamAsString(name), QString::fromLatin1(value ? value : "")) << param;
        }
    }
    TSPGetSuggestedContent match(&unused);
    // Boolean parameters read back as 1 and 0; the iteration setter takes an int, so -1 is stored
    // as is.
    match.Setf_positive_score(true);
    EXPECT_EQ(match.ParamAsString(QStringLiteral("f_positive_score")), QStringLiteral("1"));
    match.Setf_positive_score(false);
    EXPECT_EQ(match.ParamAsString(QStringLiteral("f_positive_score")), QStringLiteral("0"));
    match.Setf_request_iteration(-1);
    EXPECT_EQ(match.ParamAsString(QStringLiteral("f_request_iteration")), QStringLiteral("-1"));
}

TEST_F(StoredProcs, LookupsReturnTheirTwoColumns) {
    // Factories let one loop handle the three lookup types through the base class.
    const std::pair<std::function<std::unique_ptr<TNestBaseStoredProc>()>, QStringList> cases[] = {
        {[&] { return std::make_unique<TSPGetCountry>(FConnection.get()); },
         {QStringLiteral("country_id"), QStringLiteral("country_name")}},
        {[&] { return std::make_unique<TSPGetReligon>(FConnection.get()); },
         {QStringLiteral("religon_id"), QStringLiteral("religon_name")}},
        {[&] { return std::make_unique<TSPGetLanguage>(FConnection.get()); },
         {QStringLiteral("language_id"), QStringLiteral("language_name")}},
    };
    for (const auto& [make, columns] : cases) {
        auto proc = make();
        proc->Open();
        // FieldNames lists columns in result order, so names and order are both checked.
        EXPECT_EQ(proc->FieldNames(), columns);
        EXPECT_FALSE(proc->IsEmpty());
        for (proc->First(); !proc->Eof(); proc->Next())
            EXPECT_FALSE(proc->FieldAsString(columns[0]).isEmpty());
        proc->Close();
        // After Close the wrapper reports itself inactive.
        EXPECT_FALSE(proc->Active());
    }
}

TEST_F(StoredProcs, ContentMatchPagesScoresAndIgnoredIds) {
    TSPGetSuggestedContent match(FConnection.get());
    // A child whose religion and country were never set: the empty texts travel as NULL.
    match.Setf_age(QString());
    match.Setf_religon_id(QString());
    match.Setf_country_id(QString());
    match.Setf_language_id(QString());
    match.Setf_sex(QString());
    match.Setf_content_to_ignore(QString());
    match.Setf_search_string(QString());
    match.Setf_positive_score(true);
    // Iteration -1 returns an unpaged result, more than 40 rows, while iterations 0 and 1 below
    // give pages of 20.
    match.Setf_request_iteration(-1);
    match.Open();
    ASSERT_GT(match.RecordCount(), 40);
    for (const QString& c : ContentColumns)
        EXPECT_TRUE(match.HasField(c)) << c.toStdString();
    // With a positive score every row has fscore above zero; with false below, every row has zero
    // or less.
    for (match.First(); !match.Eof(); match.Next())
        EXPECT_GT(match.FieldAsInteger(QStringLiteral("fscore")), 0);

    match.Setf_positive_score(false);
    // Open runs the procedure again with the changed parameters, with no Close in between.
    match.Open();
    ASSERT_FALSE(match.IsEmpty());
    for (match.First(); !match.Eof(); match.Next())
        EXPECT_LE(match.FieldAsInteger(QStringLiteral("fscore")), 0);

    match.Setf_positive_score(true);
    match.Setf_request_iteration(0);
    match.Open();
    // Pages 0 and 1 hold exactly 20 rows each and share no id.
    ASSERT_EQ(match.RecordCount(), 20);
    QStringList page0;
    for (match.First(); !match.Eof(); match.Next())
        page0 << match.FieldAsString(QStringLiteral("content_id"));
    match.Setf_request_iteration(1);
    match.Open();
    ASSERT_EQ(match.RecordCount(), 20);
    for (match.First(); !match.Eof(); match.Next())
        EXPECT_FALSE(page0.contains(match.FieldAsString(QStringLiteral("content_id"))));

    // The ignore list: quoted ids separated by commas.
    const QStringList ignored = page0.mid(0, 3);
    // Ids 5, 8 and 9 would become "5","8","9".
    match.Setf_content_to_ignore(QLatin1Char('"') + ignored.join(QStringLiteral("\",\"")) + QLatin1Char('"'));
    match.Setf_request_iteration(0);
    match.Open();
    // Even with three ids left out, page 0 is still full, and none of the ignored ids appear.
    EXPECT_EQ(match.RecordCount(), 20);
    for (match.First(); !match.Eof(); match.Next())
        EXPECT_FALSE(ignored.contains(match.FieldAsString(QStringLiteral("content_id"))));
}

TEST_F(StoredProcs, ContentMatchForAChild) {
    TSPGetSuggestedContent match(FConnection.get());
    match.Setf_age(QStringLiteral("4"));
    match.Setf_religon_id(QStringLiteral("3"));
    match.Setf_country_id(QStringLiteral("826"));
    match.Setf_language_id(QStringLiteral("en"));
    match.Setf_sex(QStringLiteral("F"));
    match.Setf_content_to_ignore(QString());
    match.Setf_search_string(QStringLiteral("animals"));
    match.Setf_positive_score(true);
    match.Setf_request_iteration(-1);
    match.Open();
    EXPECT_FALSE(match.IsEmpty());
    // Every row of a child's match must carry a url.
    for (match.First(); !match.Eof(); match.Next())
        EXPECT_FALSE(match.FieldAsString(QStringLiteral("content_url")).isEmpty());
}

TEST_F(StoredProcs, ContentDetailOfKnownAndUnknownIds) {
    TSPGetSuggestedContent match(FConnection.get());
    match.Setf_positive_score(true);
    match.Setf_request_iteration(0);
    match.Open();
    ASSERT_FALSE(match.IsEmpty());
    // The first row of page 0 supplies a known id and its title.
    const QString id = match.FieldAsString(QStringLiteral("content_id"));
    const QString title = match.FieldAsString(QStringLiteral("content_title"));

    TSPGetContentDetail detail(FConnection.get());
    detail.Setf_content_id(id);
    detail.Open();
    // A known id gives exactly one row carrying all content columns.
    ASSERT_EQ(detail.RecordCount(), 1);
    for (const QString& c : ContentColumns)
        EXPECT_TRUE(detail.HasField(c)) << c.toStdString();
    EXPECT_EQ(detail.FieldAsString(QStringLiteral("content_id")), id);
    EXPECT_EQ(detail.FieldAsString(QStringLiteral("content_title")), title);

    // Unknown ids: a large number, a braced GUID-form text and an empty text.
    for (const char* unknown : {"999999999", "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}", ""}) {
        detail.Setf_content_id(QString::fromLatin1(unknown));
        detail.Open();
        EXPECT_TRUE(detail.IsEmpty()) << unknown;
        EXPECT_TRUE(detail.Eof());
        // With no current row, reading a field throws instead of returning an empty string.
        EXPECT_THROW(detail.FieldAsString(QStringLiteral("content_id")), ENestError);
    }
}

TEST_F(StoredProcs, MissingColumnIsAnErrorNamingIt) {
    TSPGetLanguage languages(FConnection.get());
    languages.Open();
    try {
        // The column exists in the country lookup but not in this result.
        languages.FieldAsString(QStringLiteral("country_name"));
        FAIL() << "no error";
    } catch (const ENestError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Field \"country_name\" not found in the result of st_get_language."));
    }
    languages.Close();
    // After Close even an existing column throws, since no result is open.
    EXPECT_THROW(languages.FieldAsString(QStringLiteral("language_id")), ENestError);
}

// The three reports: a new url becomes content, its id comes back, each report raises its count, and every
// text arrives as set (the title and search text without quote characters, backslashes kept).
TEST_F(StoredProcs, ReportsRecordContentAndReturnItsId) {
    const QString url = UniqueUrl();
    // Quotes, percent, asterisks, backslashes and SQL text must all be stored unchanged in a
    // description.
    const QString description =
        QStringLiteral("l'eau \"claire\" 100% *vraiment* C:\\dossier\\ ');DROP TABLE content;--");
    // A generic lambda, so the same calls fill all three report wrappers, which share these setter
    // names.
    auto fill = [&](auto& report) {
        report.Setfcontent_title(QStringLiteral("It's \"50%\" *fun* \\ back\\slash é"));
        report.Setfcontent_url(url);
        report.Setfcontent_type(QStringLiteral("VID"));
        report.Setfcontent_video_id(QStringLiteral("http://127.0.0.1:8765/feeds/api/videos/test"));
        report.Setfcontent_video_desc(description);
        report.Setfcontent_video_duration(QStringLiteral("75"));
        report.Setfcontent_thumbnail(QStringLiteral("http://127.0.0.1:8765/vi/test/0.jpg"));
        // A child whose religion and country were never set.
        report.Setfreligon_id(QString());
        report.Setfcountry_id(QString());
        report.Setflanguage_id(QStringLiteral("en"));
        report.Setfage(QStringLiteral("5"));
        report.Setfsex(QStringLiteral("F"));
    };

    TSPAddContentAdded added(FConnection.get());
    fill(added);
    added.Setfsearch_string(QStringLiteral("\"dino's\" world"));
    // ExecProc runs the procedure; the new id comes back through an out parameter, read by
    // Getfcontent_id.
    added.ExecProc();
    const QString id = added.Getfcontent_id();
    ASSERT_FALSE(id.isEmpty());
    auto row = Detail(id);
    // The title loses ', ", % and * but keeps backslashes and é.
    EXPECT_EQ(row[QStringLiteral("content_title")], QStringLiteral("Its 50 fun \\ back\\slash é"));
    EXPECT_EQ(row[QStringLiteral("content_video_desc")], description);
    EXPECT_EQ(row[QStringLiteral("content_url")], url);
    EXPECT_EQ(row[QStringLiteral("content_video_duration")], QStringLiteral("75"));
    // The search text is stored as "dinos,world": quotes gone and the two words joined by a comma.
    EXPECT_EQ(row[QStringLiteral("search_string")], QStringLiteral("dinos,world"));
    EXPECT_EQ(row[QStringLiteral("count_added")], QStringLiteral("1"));

    // The same url again: the known id, one more approval.
    TSPAddContentAdded again(FConnection.get());
    fill(again);
    again.Setfsearch_string(QString());
    again.ExecProc();
    // A known url returns its existing id instead of a new row.
    EXPECT_EQ(again.Getfcontent_id(), id);

    TSPAddContentViewed viewed(FConnection.get());
    fill(viewed);
    viewed.ExecProc();
    // The viewed report returns the id through its fcontent_id parameter, read by name.
    EXPECT_EQ(viewed.ParamAsString(QStringLiteral("fcontent_id")), id);

    // Read before the flag so the drop in score can be seen.
    const int scoreBefore = Detail(id)[QStringLiteral("fscore")].toInt();
    TSPAddContentFlagged flagged(FConnection.get());
    fill(flagged);
    flagged.Setfflag_score(QStringLiteral("2"));
    flagged.ExecProc();

    row = Detail(id);
    // Two adds, one view and one flag are counted, and the flag lowers fscore.
    EXPECT_EQ(row[QStringLiteral("count_added")], QStringLiteral("2"));
    EXPECT_EQ(row[QStringLiteral("count_viewed")], QStringLiteral("1"));
    EXPECT_EQ(row[QStringLiteral("count_flagged")], QStringLiteral("1"));
    EXPECT_LT(row[QStringLiteral("fscore")].toInt(), scoreBefore);
}

TEST_F(StoredProcs, ReportOfNothingButAnUrlIsAccepted) {
    TSPAddContentViewed viewed(FConnection.get());
    // Only the url is set; every other parameter is left untouched.
    viewed.Setfcontent_url(UniqueUrl());
    viewed.ExecProc();
    EXPECT_FALSE(viewed.ParamAsString(QStringLiteral("fcontent_id")).isEmpty());
}

TEST_F(StoredProcs, ActivationsRecordFamilyIdsAndServerErrorsReachTheCaller) {
    TStInsertActivations activation(FConnection.get());
    // A braced UUID in upper case gives a new id each run.
    const QString family = QUuid::createUuid().toString().toUpper();
    activation.Setfactivation_id(family);
    activation.ExecProc();
    activation.ExecProc(); // a repeated id is accepted
    // The server refuses an empty id, and its message arrives unchanged in ENestError.
    activation.Setfactivation_id(QString());
    try {
        activation.ExecProc();
        FAIL() << "no error";
    } catch (const ENestError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The activation id is empty or longer than 64 characters."));
    }
}

// Counts and scores that arrive as NULL read as 0 and say so; a count that is no number is an error.
TEST(StoredProcNulls, NullCountsAndScores) {
    TestSupport::TPrivateCentralServer& server = TestSupport::SharedPrivateServer();
    // A separate database holds a stub procedure returning one fixed row of NULL, numeric and
    // non-numeric values, so the conversions can be tested without real content.
    server.AddDatabase(QStringLiteral("bn_null_counts"), QStringLiteral(R"(
DROP PROCEDURE IF EXISTS st_get_content_detail;
CREATE PROCEDURE st_get_content_detail(IN f_content_id TEXT)
  SELECT f_content_id AS content_id, 'Title' AS content_title, NULL AS count_added, 4 AS count_flagged,
         'many' AS count_viewed, NULL AS fscore;
)"));
    TDbConnection connection(server.Settings(QStringLiteral("bn_null_counts")));
    TSPGetContentDetail detail(&connection);
    detail.Setf_content_id(QStringLiteral("12"));
    detail.Open();
    ASSERT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldAsString(QStringLiteral("content_id")), QStringLiteral("12"));
    // A NULL count reports itself null, reads as 0 as an integer and as an empty string.
    EXPECT_TRUE(detail.FieldIsNull(QStringLiteral("count_added")));
    EXPECT_EQ(detail.FieldAsInteger(QStringLiteral("count_added")), 0);
    EXPECT_EQ(detail.FieldAsString(QStringLiteral("count_added")), QString());
    EXPECT_TRUE(detail.FieldIsNull(QStringLiteral("fscore")));
    EXPECT_EQ(detail.FieldAsInteger(QStringLiteral("fscore")), 0);
    EXPECT_FALSE(detail.FieldIsNull(QStringLiteral("count_flagged")));
    EXPECT_EQ(detail.FieldAsInteger(QStringLiteral("count_flagged")), 4);
    // 'many' is no number, so reading it as an integer throws.
    EXPECT_THROW(detail.FieldAsInteger(QStringLiteral("count_viewed")), ENestError);
}

TEST(StoredProcConnection, WithoutAConnectionTheCallFails) {
    TSPGetCountry countries; // no frmDM in this program
    // A wrapper built without a connection throws ENestError on Open.
    EXPECT_THROW(countries.Open(), ENestError);
}

} // namespace
