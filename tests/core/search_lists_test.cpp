// The search lists against the demo video site and the central server that the test script started.
#include "content/script_engine.h"
#include "content/search_lists.h"
#include "platform/nest_error.h"
#include "server/db_connection.h"
#include "support/db_test_support.h"
#include "support/script_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

class SearchListsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::InitialiseScriptEngine(); }

    void SetUp() override {
        // Each test opens a new connection and new Added, Suggested and NegativeScore tables, so
        // records a test adds never reach another test.
        Connection = std::make_unique<TDbConnection>(TestSupport::TestDbSettings());
        Connection->Open();
        const QUrl site(TestSupport::TestEnv("BN_TEST_SITE_BASE"));
        ASSERT_TRUE(site.isValid() && !site.host().isEmpty())
            << "BN_TEST_SITE_BASE is not set; run scripts/test.sh";
        // The lists take the host as "host:port"; site.port(80) supplies 80 when the base address
        // names no port.
        ApiHost = site.host() + QLatin1Char(':') + QString::number(site.port(80));
        Added = std::make_unique<TContentTableAdded>(Connection.get());
        Suggested = std::make_unique<TContentTableSuggested>(Connection.get());
        Negative = std::make_unique<TContentTableNegativeScore>(Connection.get());
    }

    // Wires every list to the fixture's one Engine and its three shared tables, so a record added
    // to a table affects the lists built afterwards.
    template <class T> std::unique_ptr<T> List(const QString& searchText) {
        auto list = std::make_unique<T>(Connection.get());
        list->ScriptEngine = &Engine;
        list->ApiHost = ApiHost;
        list->AddedList = Added.get();
        list->SuggestedList = Suggested.get();
        list->NegativeScoreList = Negative.get();
        list->LanguageId = QStringLiteral("en");
        list->Age = 5;
        list->SearchText = searchText;
        return list;
    }

    // Keeps only the entries that came from the site (External), in table order, leaving out the
    // server's records.
    static std::vector<QString> SiteUrls(const TContentTable& table) {
        std::vector<QString> urls;
        for (int i = 0; i < table.Count(); ++i)
            if (table.Item(i)->External)
                urls.push_back(table.Item(i)->Url);
        return urls;
    }

    TScriptEngine Engine;
    QString ApiHost;
    std::unique_ptr<TDbConnection> Connection;
    std::unique_ptr<TContentTableAdded> Added;
    std::unique_ptr<TContentTableSuggested> Suggested;
    std::unique_ptr<TContentTableNegativeScore> Negative;
};

TEST_F(SearchListsTest, SearchResultsMixTheSiteAndTheServerPageByPage) {
    auto search = List<TContentTableNestYTB>(QStringLiteral("animals video"));
    search->Populate();
    // Spaces in the words become '+' during Populate.
    EXPECT_EQ(search->SearchText, QStringLiteral("animals+video"));
    EXPECT_EQ(search->StartIndex, 1);
    ASSERT_GT(search->TotalResults, 20);
    const std::vector<QString> firstPage = SiteUrls(*search);
    ASSERT_EQ(firstPage.size(), 20u);
    bool server = false;
    for (int i = 0; i < search->Count(); ++i) {
        const TContentField& r = *search->Item(i);
        server = server || !r.External;
        if (r.External) {
            // Site entries get a local GUID text; with braces and hyphens it is 38 characters long
            // until the server gives the entry its own id.
            EXPECT_EQ(r.ContentId.size(), 38); // a local GUID text until it is reported
            EXPECT_EQ(r.ContentType, ctVideo);
            EXPECT_FALSE(r.Url.contains(QLatin1Char('?')));
        }
        if (i > 0) {
            // The whole table, site and server records together, is ordered by Score from highest
            // to lowest.
            EXPECT_GE(search->Item(i - 1)->Score, r.Score);
        }
    }
    EXPECT_TRUE(server) << "the server's matches follow the site's results";

    // Populating again with iteration 1 adds page two to the table, which still holds page one.
    search->RequestIteration = 1;
    search->Populate();
    EXPECT_EQ(search->StartIndex, 20);
    const std::vector<QString> both = SiteUrls(*search);
    // Page two starts at the last entry of page one, which the table already has.
    EXPECT_EQ(both.size(), 39u);
    EXPECT_EQ(std::set<QString>(both.begin(), both.end()).size(), both.size());
}

TEST_F(SearchListsTest, SiteEntriesTheChildHasOrTheServerScoresBadlyAreLeftOutAndSuggestionsKeepTheirIds) {
    auto search = List<TContentTableYouTube>(QStringLiteral("animals"));
    search->Populate();
    ASSERT_GE(search->Count(), 3);
    const QString approved = search->Item(0)->Url;
    const QString flagged = search->Item(1)->Url;
    const QString suggestedUrl = search->Item(2)->Url;
    TContentField r;
    r.Url = approved;
    // Added holds what the child already has, and NegativeScore what the server scored badly; both
    // URLs must be missing from the next search.
    Added->AddCopy(r);
    r.Url = flagged;
    Negative->AddCopy(r);
    r.Url = suggestedUrl;
    r.ContentId = QStringLiteral("S-1");
    r.Title = QStringLiteral("The server's title");
    r.CountAdded = 42;
    // The suggested record carries the server's id, title and count, and these replace what the
    // site gave for the same URL.
    Suggested->AddCopy(r);

    auto again = List<TContentTableYouTube>(QStringLiteral("animals"));
    again->Populate();
    EXPECT_FALSE(again->ExistsUrl(approved));
    EXPECT_FALSE(again->ExistsUrl(flagged));
    TContentField* fromServer = nullptr;
    ASSERT_TRUE(again->FindByUrl(suggestedUrl, fromServer));
    EXPECT_EQ(fromServer->ContentId, QStringLiteral("S-1"));
    EXPECT_EQ(fromServer->Title, QStringLiteral("The server's title"));
    EXPECT_EQ(fromServer->CountAdded, 42);
}

TEST_F(SearchListsTest, NothingOnTheSiteFallsBackOnKeywordsNineteenAtATime) {
    for (int i = 0; i < 30; ++i) {
        TContentField r;
        r.ContentId = QString::number(1000 + i);
        r.Url = QStringLiteral("http://127.0.0.1:8765/v/neg%1").arg(i);
        // The query word xyzzy matches "XYZZYFUN…" only when matched regardless of case and inside
        // a longer word, so all 30 records qualify; the extra record with "nothing to see" never
        // does.
        r.SearchString = QStringLiteral("toys,XYZZYFUN%1").arg(i); // capitals, inside a longer word
        r.Duration = QStringLiteral(" ");
        r.Score = -20;
        Negative->AddCopy(r);
    }
    TContentField other;
    other.SearchString = QStringLiteral("nothing to see");
    Negative->AddCopy(other);

    auto search = List<TContentTableNestYTB>(QStringLiteral("qqqnomatch xyzzy"));
    search->Populate();
    EXPECT_EQ(search->TotalResults, 0);
    // The site finds nothing, so the list falls back on keyword matches from the server and takes
    // only 19 of the 30 on one page.
    ASSERT_EQ(search->Count(), 19);
    for (int i = 0; i < search->Count(); ++i) {
        const TContentField& r = *search->Item(i);
        EXPECT_TRUE(r.External);
        EXPECT_EQ(r.ContentId.size(), 38);
        // A blank duration is turned into "0", and the negative score of -20 into 0.
        EXPECT_EQ(r.Duration, QStringLiteral("0"));
        EXPECT_EQ(r.Score, 0);
        // The fallback records arrive in the order they were added, neg0 to neg18.
        EXPECT_EQ(r.Url, QStringLiteral("http://127.0.0.1:8765/v/neg%1").arg(i));
    }
    search->RequestIteration = 1; // "More": the same records again, with new ids
    search->Populate();
    // The second page repeats the same 19 records under new ids, giving 38 in all.
    EXPECT_EQ(search->Count(), 38);
}

TEST_F(SearchListsTest, FeaturedVideosPutTheServerFirst) {
    auto featured = List<TContentTableNestYTBSuggested>(QStringLiteral("animals&songs"));
    featured->Populate();
    ASSERT_GT(featured->Count(), 0);
    EXPECT_FALSE(featured->Item(0)->External);
    // This list keeps the '&' in its words, unlike the search lists, which replace spaces.
    EXPECT_EQ(featured->SearchText, QStringLiteral("animals&songs"));
    std::set<QString> urls;
    for (int i = 0; i < featured->Count(); ++i) {
        if (featured->Item(i)->External) {
            EXPECT_TRUE(urls.insert(featured->Item(i)->Url).second);
        }
    }
    for (int i = 0; i < featured->Count(); ++i) {
        if (!featured->Item(i)->External) {
            // Site results that the server already gave are left out, so no URL appears both as a
            // server record and as a site record.
            EXPECT_EQ(urls.count(featured->Item(i)->Url), 0u) << "a site result the server already gave";
        }
    }
}

TEST_F(SearchListsTest, RelatedVideosComeFromTheTitleAndTheRelatedFeed) {
    auto search = List<TContentTableYouTube>(QStringLiteral("animals"));
    search->Populate();
    ASSERT_GT(search->Count(), 0);
    // The related feed's host is the client library's setting: point it at the site of this test run.
    Engine.RunAndRead({QStringLiteral("import gdata.youtube.service"),
                       QStringLiteral("gdata.youtube.service.DEFAULT_HOST = \"%1\"").arg(ApiHost)});
    auto related = List<TContentTableRelatedNestYTB>(QString());
    related->RelatedTitle = search->Item(0)->Title.trimmed();
    related->RelatedVideoId = search->Item(0)->BareVideoId().trimmed();
    related->Populate();
    // For a related list the search text becomes the id of the video it relates to.
    EXPECT_EQ(related->SearchText, related->RelatedVideoId);
    EXPECT_FALSE(SiteUrls(*related).empty());
}

TEST_F(SearchListsTest, FailuresCarryThePrefixOfEveryLevel) {
    auto search = List<TContentTableNestYTB>(QStringLiteral("animals"));
    // FreePort picks a port with nothing serving it, so the search cannot reach its host.
    search->ApiHost = QStringLiteral("127.0.0.1:") + QString::number(TestSupport::FreePort());
    try {
        search->Populate();
        FAIL() << "expected a failure";
    } catch (const ENestError& e) {
        // Three prefixes stack: the list's own, then two levels of the script runner, then the
        // client package's error.
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("Could not populate list. Could not run python script. "
                                                  "Could not run python script. gdata.service.RequestError: "
                                                  "cannot reach ")))
            << e.what();
    }
}

// One engine serves every list: two lists searching at once each get their own feed.
TEST_F(SearchListsTest, TwoListsPopulatedAtOnceGetTheirOwnResults) {
    // Each list is populated alone first, giving the results a single list gets; the concurrent
    // rounds must reproduce them exactly.
    auto expected = [&](const QString& words) {
        auto list = List<TContentTableYouTube>(words);
        list->Populate();
        return SiteUrls(*list);
    };
    const std::vector<QString> animals = expected(QStringLiteral("animals"));
    const std::vector<QString> songs = expected(QStringLiteral("songs"));
    ASSERT_NE(animals, songs);
    for (int round = 0; round < 10; ++round) {
        auto first = List<TContentTableYouTube>(QStringLiteral("animals"));
        auto second = List<TContentTableYouTube>(QStringLiteral("songs"));
        // Both lists share the fixture's Engine and run their scripts at the same time; ten rounds
        // give interleavings a chance to mix up results.
        std::thread a([&] { first->Populate(); });
        std::thread b([&] { second->Populate(); });
        a.join();
        b.join();
        EXPECT_EQ(SiteUrls(*first), animals);
        EXPECT_EQ(SiteUrls(*second), songs);
    }
}

TEST_F(SearchListsTest, SearchWordsCannotChangeTheScript) {
    const QString marker = QDir::temp().filePath(QStringLiteral("bn-search-injected"));
    // Removing the marker first keeps a file left by an earlier run from failing the check below.
    QFile::remove(marker);
    auto search = List<TContentTableNestYTB>(
        QStringLiteral("x\"); open(\"%1\", \"w\").write(\"1\"); (\" \\ ' & # %").arg(marker));
    try {
        search->Populate();
    } catch (const std::exception& e) {
        FAIL() << "the words are only words: " << e.what();
    }
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
