/*
 * Tests TScriptEngine, which runs a list of Python lines and reads back the text of
 * RESULTVAR.Value, together with the search and related scripts that run through it. The fixture
 * initialises the interpreter once per suite, and each test drives its engine PE; failures arrive
 * as ENestError carrying the interpreter's message. The start, first-use and shutdown cases start
 * or end the interpreter through static calls, so each runs in a death-test child process. The
 * missing-library case reruns a lone copy of this binary. SiteScriptTest needs the demo site,
 * points the client package's host at it and checks the feeds that FetchFeed parses.
 */
#include "build_settings.h"
#include "content/feed_parser.h"
#include "content/script_engine.h"
#include "content/search_script.h"
#include "platform/nest_error.h"
#include "support/qt_printers.h"
#include "support/script_support.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace {

class ScriptEngineTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so every test's PE finds the interpreter
    // already started with the standard module folders.
    static void SetUpTestSuite() { TestSupport::InitialiseScriptEngine(); }

    // The message of the failure that running lines raises; empty when they run.
    QString FailureOf(const QStringList& lines) {
        // Only ENestError is caught here, so any other exception escapes and fails the test. A
        // script that runs gives an empty string, which the callers only compare against non-empty
        // messages.
        try {
            PE.RunAndRead(lines);
        } catch (const ENestError& e) {
            return e.Message();
        }
        return QString();
    }

    TScriptEngine PE;
};

TEST_F(ScriptEngineTest, ResultVarIsReadBackAsText) {
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("RESULTVAR.Value = 6 * 7")}), QStringLiteral("42"));
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("x = 'Grüße 🐱 \\\\ \"'"), QStringLiteral("RESULTVAR.Value = x")}),
              QStringLiteral("Grüße 🐱 \\ \""));
    // The value is read through str(), as the feed object of the search scripts is.
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("class Feed:"), QStringLiteral("    def __str__(self):"),
                             QStringLiteral("        return '<feed/>'"),
                             QStringLiteral("RESULTVAR.Value = Feed()")}),
              QStringLiteral("<feed/>"));
    // Lines of one run share "__main__" with the later runs.
    PE.Run({QStringLiteral("kept = 'from an earlier run'")});
    // The earlier Run reads nothing back, yet its assignment is visible here because both runs go
    // through the same PE.
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("RESULTVAR.Value = kept")}),
              QStringLiteral("from an earlier run"));
    // ResultText gives the text that the last RunAndRead read, without running anything.
    EXPECT_EQ(PE.ResultText(), QStringLiteral("from an earlier run"));
}

TEST_F(ScriptEngineTest, ScriptThatStoresNothingNeverReadsAnEarlierResult) {
    PE.RunAndRead({QStringLiteral("RESULTVAR.Value = 'the feed of another list'")});
    // The earlier value is not read back: a script that never assigns RESULTVAR.Value gives
    // "None", so a result never leaks into the next run of the same engine.
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("pass")}), QStringLiteral("None"));
}

TEST_F(ScriptEngineTest, FailingScriptCarriesTheInterpretersMessage) {
    struct Case {
        QStringList lines;
        // The trace label and the comparison both use this text; for partOnly cases the
        // interpreter's full message varies, so only a stable fragment is matched.
        QString message; // the whole message, or a part of it when partOnly
        bool partOnly;
    };
    // The null-byte case works only because QStringLiteral takes the literal's full size, keeping
    // the character after the embedded \0 in the line passed to the interpreter.
    const Case cases[] = {
        {{QStringLiteral("raise ValueError('no feed today')")},
         QStringLiteral("ValueError: no feed today"),
         false},
        {{QStringLiteral("undefined_name")},
         QStringLiteral("NameError: name 'undefined_name' is not defined"),
         false},
        {{QStringLiteral("import no_such_module_here")},
         QStringLiteral("ModuleNotFoundError: No module named 'no_such_module_here'"),
         false},
        {{QStringLiteral("import gdata.service"),
          QStringLiteral("raise gdata.service.RequestError('HTTP 500 x')")},
         QStringLiteral("gdata.service.RequestError: HTTP 500 x"),
         false},
        // A double quote in the words of the unescaped form of the search script.
        {{QStringLiteral("uri = \"http://h/feeds/api/videos?vq=say\"hi\"")},
         QStringLiteral("SyntaxError: "),
         true},
        {{QStringLiteral("raise RuntimeError()")}, QStringLiteral("RuntimeError"), false},
        // Ending the interpreter is an error of the script, not an end of the program.
        {{QStringLiteral("import sys"), QStringLiteral("sys.exit(3)")},
         QStringLiteral("SystemExit: 3"),
         false},
        {{QStringLiteral("x = 1\0 + 1")}, QStringLiteral("null bytes"), true},
    };
    for (const Case& c : cases) {
        // Joins the case's lines with '|' so a failed expectation names the script that produced
        // it.
        SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
        const QString message = FailureOf(c.lines);
        if (c.partOnly)
            EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        else
            EXPECT_EQ(message, c.message);
    }
    // The engine goes on working after failures.
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("RESULTVAR.Value = 'still here'")}),
              QStringLiteral("still here"));
}

TEST_F(ScriptEngineTest, ModuleFoldersComeFirstAndTheStandardLibraryStays) {
    const QString program = TestSupport::ProgramDir();
    // The first three sys.path entries are the program's Python23 folders, in this order, ahead of
    // anything else on the path.
    EXPECT_EQ(PE.RunAndRead(
                  {QStringLiteral("import sys"), QStringLiteral("RESULTVAR.Value = ';'.join(sys.path[:3])")}),
              program + QStringLiteral("/Python23/Lib;") + program + QStringLiteral("/Python23/DLLs;") +
                  program + QStringLiteral("/Python23/Lib/lib-tk"));
    // gdata is the build's own package, configured with the video data API's host.
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("import gdata.youtube.service"),
                             QStringLiteral("RESULTVAR.Value = gdata.youtube.service.__file__")}),
              program + QStringLiteral("/Python23/Lib/gdata/youtube/service.py"));
    // The package's host setting must equal the build's VideoApiHost, which fixes which host the
    // search scripts reach by default.
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("import gdata.youtube._settings as s"),
                             QStringLiteral("RESULTVAR.Value = s.API_HOST")}),
              QString::fromUtf8(BuildSettings::VideoApiHost));
    EXPECT_EQ(
        PE.RunAndRead({QStringLiteral("import json"), QStringLiteral("RESULTVAR.Value = json.dumps([1])")}),
        QStringLiteral("[1]"));

    // Initialising again moves folders to the front without duplicating them.
    PE.Initialise({program + QStringLiteral("/Python23/DLLs")});
    // The expected pair is the DLLs folder with a count of 1: it was already on the path, so
    // initialising again moves it to the front instead of adding a second copy.
    EXPECT_EQ(PE.RunAndRead({QStringLiteral("import sys"),
                             QStringLiteral("RESULTVAR.Value = (sys.path[0], sys.path.count(sys.path[0]))")}),
              QStringLiteral("('") + program + QStringLiteral("/Python23/DLLs', 1)"));
    // Restores the suite's usual folder order, so the tests that run after this one see the
    // standard sys.path.
    TestSupport::InitialiseScriptEngine();
}

TEST(ScriptEngineModulePath, SplitsTheStoredValueAtSemicolons) {
    // The three folders come back in their stored order, with no trailing separator involved.
    EXPECT_EQ(TScriptEngine::SplitModulePath(
                  QStringLiteral("/p/Python23/Lib;/p/Python23/DLLs;/p/Python23/Lib/lib-tk")),
              (QStringList{QStringLiteral("/p/Python23/Lib"), QStringLiteral("/p/Python23/DLLs"),
                           QStringLiteral("/p/Python23/Lib/lib-tk")}));
    // Empty and blank parts are dropped while a space inside a folder name is kept, so ";/a b;
    // ;/c;" gives exactly "/a b" and "/c".
    EXPECT_EQ(TScriptEngine::SplitModulePath(QStringLiteral(";/a b; ;/c;")),
              (QStringList{QStringLiteral("/a b"), QStringLiteral("/c")}));
    EXPECT_TRUE(TScriptEngine::SplitModulePath(QString()).isEmpty());
}

// Loader threads of several lists run scripts at the same time: each must read the result of its own script,
// also when the scripts give the interpreter lock away half-way (as network reads do).
TEST_F(ScriptEngineTest, ConcurrentRunsEachReadTheirOwnResult) {
    // Four threads of 150 runs each; every tenth run starting at 7 (7, 17, … 147) adds a failing
    // script first, so each thread makes 15 failing runs and 150 reading runs.
    constexpr int Threads = 4;
    constexpr int Iterations = 150;
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            // A separate TScriptEngine object per thread, as each list holds; the scripts still
            // run in the one interpreter that the static Running and Finalise report on.
            TScriptEngine engine; // every list holds the one engine of the program
            for (int i = 0; i < Iterations; ++i) {
                const QString mine = QStringLiteral("list %1 page %2").arg(t).arg(i);
                try {
                    // The failing script sleeps before it raises, which gives the interpreter lock
                    // away mid-run, so another thread's run or failure could interleave with it.
                    if (i % 10 == 7) {
                        engine.RunAndRead({QStringLiteral("import time"),
                                           QStringLiteral("time.sleep(0.0002)"),
                                           QStringLiteral("raise ValueError('%1')").arg(mine)});
                        // Reached only if the raising script returned normally; that counts as a
                        // wrong result.
                        ++wrong;
                    }
                    // The sleep after the assignment hands the lock to other threads before the
                    // value is read; a reader that picked up another thread's assignment would see
                    // a different "list t page i" text.
                    const QString read = engine.RunAndRead(
                        {QStringLiteral("import time"), QStringLiteral("RESULTVAR.Value = '%1'").arg(mine),
                         QStringLiteral("time.sleep(0.0002)")});
                    if (read != mine)
                        ++wrong;
                } catch (const ENestError& e) {
                    // The only acceptable failure is this thread's own raise, for example
                    // "ValueError: list 2 page 7"; a message from another thread or any other
                    // error counts as failed.
                    if (e.Message() != QStringLiteral("ValueError: ") + mine)
                        ++failed;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
}

// The interpreter ends with the process, after a script that another thread is still running; runs after the
// end fail cleanly. Each case runs in a process of its own.
TEST(ScriptEngineShutdownDeathTest, FinaliseWaitsForARunningScriptAndLaterRunsFail) {
    // The threadsafe style re-executes the test binary and runs only this test in the child, so
    // the threads and interpreter state of the parent play no part.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only if the engine no longer reports Running after Finalise; the stderr
    // pattern requires the slow script's value and the shut-down message, in that order.
    EXPECT_EXIT(
        {
            TestSupport::InitialiseScriptEngine();
            QString read;
            std::thread worker([&] {
                TScriptEngine engine;
                read = engine.RunAndRead({QStringLiteral("import time"),
                                          QStringLiteral("RESULTVAR.Value = 'slow'"),
                                          QStringLiteral("time.sleep(0.3)")});
            });
            while (!TScriptEngine::Running())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            TScriptEngine::Finalise();
            worker.join();
            std::cerr << "read:" << read.toStdString() << '\n';
            try {
                TScriptEngine().RunAndRead({QStringLiteral("RESULTVAR.Value = 1")});
            } catch (const ENestError& e) {
                std::cerr << "after:" << e.what() << '\n';
            }
            std::exit(TScriptEngine::Running() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "read:slow\nafter:The script engine has been shut down.");
}

// The child ends through std::exit 50 ms into a 0.3 s script on a detached thread; the expected
// "worker done" requires that script to finish and print before the process goes away.
TEST(ScriptEngineShutdownDeathTest, ProcessEndsCleanlyWhileAScriptRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestSupport::InitialiseScriptEngine();
            std::thread([] {
                try {
                    TScriptEngine().RunAndRead({QStringLiteral("import time"),
                                                QStringLiteral("time.sleep(0.3)"),
                                                QStringLiteral("RESULTVAR.Value = 'done'")});
                    std::cerr << "worker done\n";
                } catch (const std::exception& e) {
                    std::cerr << "worker failed: " << e.what() << '\n';
                }
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "worker done");
}

// A start prepared for the first use: nothing runs until a script needs the interpreter, which then starts on
// that script's thread with its start lines first. Each case runs in a process of its own.
TEST(ScriptEngineFirstUseDeathTest, StartsOnTheFirstScriptWithTheLatestStartLinesFirst) {
    // Expected output: "before:01" is not running with a start pending; "after:100" is running,
    // nothing pending, and ReplacePendingStartLines returning false once the start has happened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TScriptEngine engine;
            engine.InitialiseOnFirstUse(
                TestSupport::ModuleFolders(),
                {QStringLiteral("import sys"), QStringLiteral("sys.started_with = 'first'")});
            std::cerr << "before:" << TScriptEngine::Running() << TScriptEngine::StartPending() << '\n';
            TScriptEngine::ReplacePendingStartLines(
                {QStringLiteral("import sys"), QStringLiteral("sys.started_with = 'second'")});
            QString read;
            std::thread([&] {
                // The first script needs the interpreter, so it starts here on this worker thread
                // and runs the replaced start lines first; that is why the read gives "second"
                // rather than "first".
                read = TScriptEngine().RunAndRead(
                    {QStringLiteral("import sys"), QStringLiteral("RESULTVAR.Value = sys.started_with")});
            }).join();
            std::cerr << "read:" << read.toStdString() << '\n';
            std::cerr << "after:" << TScriptEngine::Running() << TScriptEngine::StartPending()
                      << TScriptEngine::ReplacePendingStartLines({QStringLiteral("x = 1")}) << '\n';
            // Once it runs, a second preparation applies at once.
            engine.InitialiseOnFirstUse(TestSupport::ModuleFolders(),
                                        {QStringLiteral("sys.started_with = 'again'")});
            std::cerr
                << "again:"
                << engine.RunAndRead({QStringLiteral("RESULTVAR.Value = sys.started_with")}).toStdString()
                << '\n';
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "before:01\nread:second\nafter:100\nagain:again");
}

// A raising start script is reported on stderr with the start-script prefix, yet the interpreter
// counts as started, so the next script still runs and reads 5.
TEST(ScriptEngineFirstUseDeathTest, FailingStartLinesAreReportedAndTheStartCounts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TScriptEngine engine;
            engine.InitialiseOnFirstUse(TestSupport::ModuleFolders(),
                                        {QStringLiteral("raise ValueError('no source')")});
            const QString read = engine.RunAndRead({QStringLiteral("RESULTVAR.Value = 5")});
            std::cerr << "read:" << read.toStdString() << '\n';
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "The script engine's start script failed: ValueError: no source\nread:5");
}

TEST(ScriptEngineFirstUseDeathTest, StartIfPendingStartsHereAndFinaliseDropsAStartNotMade) {
    // Expected trace: StartIfPending with nothing prepared leaves Running false; after preparation
    // it starts the interpreter on this thread and runs the start line that defines marker;
    // Finalise then stops it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TScriptEngine engine;
            engine.StartIfPending(); // nothing prepared: nothing starts
            std::cerr << "unprepared:" << TScriptEngine::Running() << '\n';
            engine.InitialiseOnFirstUse(TestSupport::ModuleFolders(), {QStringLiteral("marker = 'here'")});
            engine.StartIfPending();
            std::cerr << "started:" << TScriptEngine::Running()
                      << engine.RunAndRead({QStringLiteral("RESULTVAR.Value = marker")}).toStdString()
                      << '\n';
            TScriptEngine::Finalise(); // the starting thread ends it
            std::cerr << "finalised:" << TScriptEngine::Running() << '\n';
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "unprepared:0\nstarted:1here\nfinalised:0");
    // Finalise before any use drops the prepared start, so the later run fails with the shut-down
    // message and the exit code is 0 only when nothing is running or pending.
    EXPECT_EXIT(
        {
            TScriptEngine engine;
            engine.InitialiseOnFirstUse(TestSupport::ModuleFolders(), {});
            TScriptEngine::Finalise();
            try {
                engine.RunAndRead({QStringLiteral("RESULTVAR.Value = 1")});
            } catch (const ENestError& e) {
                std::cerr << "after:" << e.what() << '\n';
            }
            std::exit(TScriptEngine::Running() || TScriptEngine::StartPending() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "after:The script engine has been shut down.");
}

// The interpreter's library missing from the program's folder: every use says why, and nothing crashes. The
// program is this test program, copied alone into a folder of its own, running the case below.
TEST(ScriptEngineWithoutItsLibrary, EveryUseSaysTheEngineCouldNotStart) {
    // The child process takes this branch: it is the copied binary, run with the variable set, so
    // the interpreter's library cannot be found beside it.
    if (qEnvironmentVariableIsSet("BN_SCRIPT_HOST_MISSING")) {
        TScriptEngine engine;
        engine.InitialiseOnFirstUse(TestSupport::ModuleFolders(), {QStringLiteral("x = 1")});
        // Two attempts check that the start failure is reported on every use and not only the
        // first; each message names the library that could not be loaded.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                engine.RunAndRead({QStringLiteral("RESULTVAR.Value = 1")});
                ADD_FAILURE() << "a script ran without the interpreter's library";
            } catch (const ENestError& e) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The script engine could not start: ")))
                    << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("libbramblenest_script.so")))
                    << e.Message().toStdString();
            }
        }
        // A start that failed leaves the engine not running.
        EXPECT_FALSE(TScriptEngine::Running());
        return;
    }
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("script_engine_test"));
    // /proc/self/exe links to the running test binary; copying it into an empty temporary folder
    // leaves the interpreter's library behind.
    ASSERT_TRUE(QFile::copy(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), program));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BN_SCRIPT_HOST_MISSING"), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The filter makes the child run only this test, which then takes the branch above because of
    // the environment variable.
    run.start(program, {QStringLiteral("--gtest_filter=ScriptEngineWithoutItsLibrary.*")});
    // Waits up to 60 seconds; a child that hangs fails here instead of blocking the suite.
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // Exit code 0 alone could come from running no tests at all, so the child's own passed summary
    // is checked as well.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Against the demo video site: the real scripts, the real client package, real HTTP.
class SiteScriptTest : public ScriptEngineTest {
protected:
    // RequireSiteBase gives an empty base when the demo site is not available; each test then
    // stops at its own ASSERT on Base.
    void SetUp() override {
        Base = TestSupport::RequireSiteBase();
        if (!Base.isEmpty()) {
            // The related feed's host is the client's own setting: point it at the site under test.
            PE.Run({QStringLiteral("import gdata.youtube.service"),
                    QStringLiteral("gdata.youtube.service.DEFAULT_HOST = ") +
                        PythonStringLiteral(TestSupport::HostOfBase(Base))});
        }
    }

    // Returns the parsed feed and sets startIndex, through the reference, to the start index that
    // the built script used for this iteration.
    TFeed Search(const QString& words, int iteration, int& startIndex) {
        return FetchFeed(PE, BuildSearchScript(TestSupport::HostOfBase(Base), SearchTextWithPluses(words),
                                               QStringLiteral("en"), iteration, startIndex));
    }

    QString Base;
};

TEST_F(SiteScriptTest, SearchScriptReturnsAFeedWithTotalAndEntries) {
    ASSERT_FALSE(Base.isEmpty());
    int startIndex = 0;
    const TFeed feed = Search(QStringLiteral("farm animals"), 0, startIndex);
    // Iteration 0 starts at index 1.
    EXPECT_EQ(startIndex, 1);
    ASSERT_TRUE(feed.TotalResults.has_value());
    EXPECT_GT(*feed.TotalResults, 0);
    ASSERT_FALSE(feed.Entries.empty());
    // A page never holds more than SearchPageSize entries, and none of them may have been skipped
    // while parsing.
    EXPECT_LE(feed.Entries.size(), std::size_t(SearchPageSize));
    EXPECT_EQ(feed.SkippedEntries, 0);
    for (const TFeedEntry& entry : feed.Entries) {
        SCOPED_TRACE(entry.VideoId.toStdString());
        // VideoId is the entry's full feed address; the text after this prefix is the bare id from
        // which the play address and the thumbnail address are derived.
        const QString prefix = Base + QStringLiteral("/feeds/api/videos/");
        ASSERT_TRUE(entry.VideoId.startsWith(prefix));
        const QString id = entry.VideoId.mid(prefix.size());
        EXPECT_EQ(entry.Url, Base + QStringLiteral("/v/") + id);
        EXPECT_EQ(entry.Thumbnail, Base + QStringLiteral("/vi/") + id + QStringLiteral("/0.jpg"));
        EXPECT_FALSE(entry.Title.trimmed().isEmpty());
        bool number = false;
        // Duration must parse as a whole number of seconds; toInt sets the flag to false for text
        // such as "" or "1:30".
        entry.Duration.toInt(&number);
        EXPECT_TRUE(number) << entry.Duration.toStdString();
    }
}

TEST_F(SiteScriptTest, SecondPageStartsAtTwentyAndRepeatsTheLastEntryOfTheFirst) {
    ASSERT_FALSE(Base.isEmpty());
    int first = 0;
    int second = 0;
    // No words: every video of the language, more than two pages.
    const TFeed page1 = Search(QString(), 0, first);
    const TFeed page2 = Search(QString(), 1, second);
    EXPECT_EQ(first, 1);
    // Iteration 1 starts at 20, not 21: with pages of 20, page one covers entries 1–20 and page
    // two 20–39, so they overlap by one entry.
    EXPECT_EQ(second, 20);
    ASSERT_TRUE(page1.TotalResults.has_value());
    // More than 40 results guarantees that both pages are full, 20 entries each.
    ASSERT_GT(*page1.TotalResults, 40);
    EXPECT_EQ(page2.TotalResults, page1.TotalResults);
    ASSERT_EQ(page1.Entries.size(), 20u);
    ASSERT_EQ(page2.Entries.size(), 20u);
    // The overlap shows as page two's first entry being page one's last.
    EXPECT_EQ(page2.Entries.front().Url, page1.Entries.back().Url);
}

TEST_F(SiteScriptTest, RelatedFeedOfAVideo) {
    ASSERT_FALSE(Base.isEmpty());
    int startIndex = 0;
    const TFeed search = Search(QStringLiteral("cats"), 0, startIndex);
    ASSERT_FALSE(search.Entries.empty());
    // The last segment of the feed address is the bare video id that the related script expects.
    const QString videoId = search.Entries.front().VideoId.section(QLatin1Char('/'), -1);
    const TFeed related = FetchFeed(PE, BuildRelatedScript(videoId));
    ASSERT_TRUE(related.TotalResults.has_value());
    ASSERT_FALSE(related.Entries.empty());
    for (const TFeedEntry& entry : related.Entries)
        EXPECT_NE(entry.Url, search.Entries.front().Url);
}

TEST_F(SiteScriptTest, RefusedConnectionAndMissingVideoFailWithClearMessages) {
    ASSERT_FALSE(Base.isEmpty());
    // ClosedPort gives a port with nothing listening, or 0 when none was found, in which case the
    // test stops.
    const int port = TestSupport::ClosedPort();
    ASSERT_NE(port, 0);
    int startIndex = 0;
    try {
        FetchFeed(PE, BuildSearchScript(QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("cats"),
                                        QStringLiteral("en"), 0, startIndex));
        ADD_FAILURE() << "a refused connection gave a feed";
    } catch (const ENestError& e) {
        // The prefix "Could not run python script." appears twice because the error passes through
        // two levels that each add it; the address keeps the query up to the search words.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Could not run python script. Could not run python "
                                                          "script. gdata.service.RequestError: cannot reach "
                                                          "http://127.0.0.1:%1/feeds/api/videos?vq=cats&")
                                               .arg(port)))
            << e.what();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": Connection refused"))) << e.what();
    }
    try {
        FetchFeed(PE, BuildRelatedScript(QStringLiteral("NoSuchVideo")));
        ADD_FAILURE() << "a missing video gave a feed";
    } catch (const ENestError& e) {
        // A missing video gives the server's 404, with the full related-feed address of that video
        // at the end.
        EXPECT_EQ(e.Message(), QStringLiteral("Could not run python script. Could not run python script. "
                                              "gdata.service.RequestError: HTTP 404 Not "
                                              "Found for ") +
                                   Base + QStringLiteral("/feeds/api/videos/NoSuchVideo/related"));
    }
}

} // namespace
