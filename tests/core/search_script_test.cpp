/*
 * Checks the builders of the Python search and related-video scripts, first as text and then by
 * running them. SearchTextWithPluses turns blanks into pluses, BuildSearchScript percent-encodes
 * those words into the URI of a five-statement script and reports the page's start index, and
 * BuildRelatedScript puts a video id into a four-statement script. The SearchScriptRun fixture
 * runs scripts in a TScriptEngine, parses them with Python's ast module, and fetches from the demo
 * site. Together these show that text given as words or as an id never becomes statements, using a
 * temporary folder where a "pwned" file would reveal executed text.
 */
#include "content/feed_parser.h"
#include "content/script_engine.h"
#include "content/search_script.h"
#include "platform/nest_error.h"
#include "support/qt_printers.h"
#include "support/script_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Host written into the URI by the text and ast tests; those scripts are never sent, so nothing
// needs to listen on it.
const QString Host = QStringLiteral("127.0.0.1:8765");

TEST(SearchScript, BlanksBecomePluses) {
    EXPECT_EQ(SearchTextWithPluses(QStringLiteral("farm animals")), QStringLiteral("farm+animals"));
    // Each blank becomes its own plus, so leading, trailing and doubled blanks keep their count: "
    // two  blanks " gives one, then two, then one plus.
    EXPECT_EQ(SearchTextWithPluses(QStringLiteral(" two  blanks ")), QStringLiteral("+two++blanks+"));
    // Only the space character is replaced; a tab passes through unchanged.
    EXPECT_EQ(SearchTextWithPluses(QStringLiteral("tab\tstays")), QStringLiteral("tab\tstays"));
}

TEST(SearchScript, FiveLinesFetchingOnePage) {
    int startIndex = 0;
    // The caller passes words already turned to pluses; the language appears twice in the URI, as
    // relevance_lang_en and as lr=en.
    const QStringList lines = BuildSearchScript(Host, SearchTextWithPluses(QStringLiteral("farm animals")),
                                                QStringLiteral("en"), 0, startIndex);
    // Iteration 0 yields start index 1, the feed's first result.
    EXPECT_EQ(startIndex, 1);
    // The fourth statement holds the whole URI as one double-quoted string, and the fifth stores
    // the fetched feed in RESULTVAR.Value, which the engine reads back.
    EXPECT_EQ(
        lines,
        (QStringList{
            QStringLiteral("import gdata.youtube"),
            QStringLiteral("import gdata.youtube.service"),
            QStringLiteral("yt_service = gdata.youtube.service.YouTubeService()"),
            QStringLiteral("uri = \"http://127.0.0.1:8765/feeds/api/videos?vq=farm+animals&orderby=relevance_"
                           "lang_en&racy=exclude&start-index=1&max-results=20&lr=en\""),
            QStringLiteral("RESULTVAR.Value = yt_service.GetYouTubeVideoFeed(uri)"),
        }));
}

TEST(SearchScript, StartIndexOfEachPage) {
    // Iteration 0 starts at 1 and every later iteration n at n*20, so 3 gives 60 and 10 gives 200,
    // while max-results stays 20.
    const int expected[] = {1, 20, 40, 60, 200};
    const int iterations[] = {0, 1, 2, 3, 10};
    for (int i = 0; i < 5; ++i) {
        int startIndex = 0;
        const QStringList lines =
            BuildSearchScript(Host, QStringLiteral("cats"), QStringLiteral("fr"), iterations[i], startIndex);
        // The start index is both returned through the out parameter and written into the URI, so
        // both are checked against the same number.
        EXPECT_EQ(startIndex, expected[i]);
        EXPECT_TRUE(
            lines[3].contains(QStringLiteral("&start-index=%1&max-results=20&lr=fr\"").arg(expected[i])))
            << lines[3].toStdString();
    }
}

TEST(SearchScript, WordsReachTheUriPercentEncoded) {
    struct Case {
        QString words;
        QString encoded;
    };
    // Letters, digits and - _ . ~ pass through, a plus stays a plus, a blank becomes a plus, and
    // the other characters here become %XX of their UTF-8 bytes, so é gives %C3%A9. Encoding & and
    // = keeps words like "&lr=de" from adding query parameters.
    const Case cases[] = {
        {QStringLiteral("farm+animals"), QStringLiteral("farm+animals")},
        {QStringLiteral("farm animals"), QStringLiteral("farm+animals")},
        {QStringLiteral("a-b_c.d~e09AZ"), QStringLiteral("a-b_c.d~e09AZ")},
        {QStringLiteral("say \"hi\""), QStringLiteral("say+%22hi%22")},
        {QStringLiteral("back\\slash"), QStringLiteral("back%5Cslash")},
        {QStringLiteral("new\nline"), QStringLiteral("new%0Aline")},
        {QStringLiteral("rock & roll&lr=de"), QStringLiteral("rock+%26+roll%26lr%3Dde")},
        {QStringLiteral("#1 100%"), QStringLiteral("%231+100%25")},
        {QStringLiteral("été 🐱"), QStringLiteral("%C3%A9t%C3%A9+%F0%9F%90%B1")},
        {QStringLiteral("it's *"), QStringLiteral("it%27s+%2A")},
        {QStringLiteral("\"); import os; os.system(\"x"),
         QStringLiteral("%22%29%3B+import+os%3B+os.system%28%22x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.toStdString());
        // EncodeQueryValue is checked alone and then inside the script, so the URI holds exactly
        // its output between vq= and &orderby.
        EXPECT_EQ(EncodeQueryValue(c.words), c.encoded);
        int startIndex = 0;
        const QStringList lines = BuildSearchScript(Host, c.words, QStringLiteral("en"), 0, startIndex);
        EXPECT_EQ(lines[3],
                  QStringLiteral("uri = \"http://127.0.0.1:8765/feeds/api/videos?vq=") + c.encoded +
                      QStringLiteral(
                          "&orderby=relevance_lang_en&racy=exclude&start-index=1&max-results=20&lr=en\""));
    }
}

TEST(SearchScript, RelatedScriptHasFourLines) {
    // No host is passed, which is why the site test below sets the gdata module's DEFAULT_HOST
    // before running this script.
    EXPECT_EQ(BuildRelatedScript(QStringLiteral("N23AcZe3ts-")),
              (QStringList{
                  QStringLiteral("import gdata.youtube"),
                  QStringLiteral("import gdata.youtube.service"),
                  QStringLiteral("yt_service = gdata.youtube.service.YouTubeService()"),
                  QStringLiteral(
                      "RESULTVAR.Value = yt_service.GetYouTubeRelatedVideoFeed(video_id=\"N23AcZe3ts-\")"),
              }));
}

// The scripts run for real: in the engine, and against the demo video site.
class SearchScriptRun : public ::testing::Test {
protected:
    // Initialised once for the whole suite; each test still gets its own TScriptEngine PE and
    // temporary folder.
    static void SetUpTestSuite() { TestSupport::InitialiseScriptEngine(); }

    // A text that, if it ever became code of the script, would create the file "pwned" in the folder.
    QString Payload(const QString& statement) const {
        // The leading quote, parenthesis and semicolon would close a string and a call, the
        // statement would open the file in write mode, and the trailing text reopens a string so
        // the rest of the line would still parse.
        return QStringLiteral("\"); ") + statement + QStringLiteral("(r\"") +
               Dir.filePath(QStringLiteral("pwned")) + QStringLiteral("\", \"w\"); (\"");
    }
    // The file can exist only if some text was executed as code.
    bool Pwned() const { return QDir(Dir.path()).exists(QStringLiteral("pwned")); }

    QTemporaryDir Dir;
    TScriptEngine PE;
};

// The texts cover quotes, a trailing backslash, control characters, NUL and DEL, non-ASCII, Python
// triple quotes and format markers, and the payload.
TEST_F(SearchScriptRun, PythonStringLiteralsHoldTheirTextExactly) {
    const QString texts[] = {
        QStringLiteral("N23AcZe3ts-"),       QStringLiteral("say \"hi\""),
        QStringLiteral("back\\slash\\"),     QStringLiteral("new\nline\r\t"),
        QStringLiteral("été – 🐱"),           QString(QChar(1)) + QChar(0x7F) + QChar(0),
        QStringLiteral("''' \"\"\" {x} %s"), Payload(QStringLiteral("open")),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString literal = PythonStringLiteral(text);
        // Evaluating the literal in an assignment and reading it back must give the original text,
        // character for character.
        EXPECT_EQ(PE.RunAndRead({QStringLiteral("RESULTVAR.Value = ") + literal}), text);
        // Every character of the literal is printable ASCII, so control and non-ASCII characters
        // must appear as escapes.
        for (const QChar c : literal)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << literal.toStdString();
    }
}

// Whatever the words hold, the search script stays the five documented statements with the URI as one string.
TEST_F(SearchScriptRun, WordsNeverChangeTheScriptsStatements) {
    const QString words[] = {
        QStringLiteral("say \"hi\""),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("new\nline"),
        Payload(QStringLiteral("open")),
        QStringLiteral("\"); import os; os.system(\"x"),
    };
    for (const QString& w : words) {
        SCOPED_TRACE(w.toStdString());
        int startIndex = 0;
        const QStringList lines =
            BuildSearchScript(Host, SearchTextWithPluses(w), QStringLiteral("en"), 0, startIndex);
        // The script itself is given to ast.parse as a literal from PythonStringLiteral, so its
        // newlines and quotes reach the parser as text; it is parsed, never run.
        const QString shape = PE.RunAndRead({
            QStringLiteral("import ast"),
            QStringLiteral("tree = ast.parse(") + PythonStringLiteral(lines.join(QLatin1Char('\n'))) +
                QStringLiteral(")"),
            QStringLiteral("RESULTVAR.Value = [type(n).__name__ for n in tree.body] + "
                           "[type(tree.body[3].value).__name__]"),
        });
        // Two imports and three assignments, with the fourth statement's right side one Constant,
        // so the URI stays one string whatever the words held.
        EXPECT_EQ(shape, QStringLiteral("['Import', 'Import', 'Assign', 'Assign', 'Assign', 'Constant']"));
    }
}

TEST_F(SearchScriptRun, AwkwardWordsAreSearchedSafelyAtTheSite) {
    // The test needs the demo site; an empty base ends it before any fetch.
    const QString base = TestSupport::RequireSiteBase();
    ASSERT_FALSE(base.isEmpty());
    // The last word closes the string and would run a shell command creating "pwned".
    const QString words[] = {
        QStringLiteral("say \"hi\""),
        QStringLiteral("back\\slash"),
        QStringLiteral("new\nline"),
        QStringLiteral("Cats & Dogs"),
        QStringLiteral("#1 100% été"),
        Payload(QStringLiteral("open")),
        QStringLiteral("\"); import os; os.system(\"touch ") + Dir.filePath(QStringLiteral("pwned")) +
            QStringLiteral("\"); (\""),
    };
    for (const QString& w : words) {
        SCOPED_TRACE(w.toStdString());
        int startIndex = 0;
        const QStringList lines = BuildSearchScript(TestSupport::HostOfBase(base), SearchTextWithPluses(w),
                                                    QStringLiteral("en"), 0, startIndex);
        // The site names the words it searched for in the feed's title.
        const QString title = PE.RunAndRead(
            lines + QStringList{QStringLiteral("import xml.etree.ElementTree as ET"),
                                QStringLiteral("RESULTVAR.Value = ET.fromstring(str(RESULTVAR.Value))."
                                               "findtext('{http://www.w3.org/2005/Atom}title')")});
        // The site names the words it received, compared here with surrounding whitespace trimmed.
        EXPECT_EQ(title, QStringLiteral("Videos matching: ") + w.trimmed());
        // FetchFeed runs the same lines again and parses the result; a TotalResults value shows a
        // count was read from the returned feed.
        const TFeed feed = FetchFeed(PE, lines);
        EXPECT_TRUE(feed.TotalResults.has_value());
    }
    // Checked once after all words, since a created file would stay in Dir.
    EXPECT_FALSE(Pwned());

    // The related feed's video id cannot leave its string either: the site is asked for that id, and has
    // none.
    PE.Run({QStringLiteral("import gdata.youtube.service"),
            QStringLiteral("gdata.youtube.service.DEFAULT_HOST = ") +
                PythonStringLiteral(TestSupport::HostOfBase(base))});
    const QString id = Payload(QStringLiteral("open"));
    try {
        // The site has no video with this id, so the fetch must throw; reaching the next line
        // means it did not.
        FetchFeed(PE, BuildRelatedScript(id));
        ADD_FAILURE() << "the site knows no such video";
    } catch (const ENestError& e) {
        // The 404 names the request path, where the id appears percent-encoded (a blank as %20
        // here, not a plus), so the whole id stayed in the path; startsWith allows the rest of the
        // encoded id to follow.
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("Could not run python script. Could not run python script. "
                                                  "gdata.service.RequestError: HTTP 404 Not Found for ") +
                                   base + QStringLiteral("/feeds/api/videos/%22%29%3B%20open%28r%22")))
            << e.what();
    }
    EXPECT_FALSE(Pwned());
}

} // namespace
