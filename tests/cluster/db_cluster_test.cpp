// The central database on a three-node MariaDB Galera cluster (scripts/central-cluster.sh, started once for
// this program): the procedures on every node, reports of the same new urls through different nodes at once,
// a node stopped while the program's connections call, and the stopped node rejoining.
#include "platform/nest_error.h"
#include "server/db_connection.h"
#include "server/stored_procs.h"
#include "support/cluster_support.h"

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

using TestSupport::SharedCluster;
using TestSupport::TTestCluster;

namespace {

using TClock = std::chrono::steady_clock;

enum class TKind { Added, Viewed, Flagged };

// A mark that the urls and report texts of one run of this program share.
QString RunMark() {
    static const QString mark =
        QStringLiteral("r%1x%2").arg(::getpid()).arg(QDateTime::currentMSecsSinceEpoch() % 1000000);
    return mark;
}

QString Url(const QString& name) {
    return QStringLiteral("http://127.0.0.1:8765/v/cluster-%1-%2").arg(RunMark(), name);
}

// Sends one report through connection with the program's procedure classes; returns the server's content id.
// search is stored with an approval's report row (so a test can find that very report again).
QString Report(TDbConnection& connection, TKind kind, const QString& url, const QString& search = QString()) {
    const auto fill = [&](auto& proc) {
        proc.Setfcontent_title(QStringLiteral("Cluster test"));
        proc.Setfcontent_url(url);
        proc.Setfcontent_type(QStringLiteral("VID"));
        proc.Setfcontent_video_duration(QStringLiteral("61"));
        proc.Setflanguage_id(QStringLiteral("en"));
        proc.Setfage(QStringLiteral("6"));
        proc.Setfsex(QStringLiteral("F"));
        proc.ExecProc();
        return proc.ParamAsString(QStringLiteral("fcontent_id"));
    };
    switch (kind) {
    case TKind::Added: {
        TSPAddContentAdded added(&connection);
        added.Setfsearch_string(search);
        return fill(added);
    }
    case TKind::Viewed: {
        TSPAddContentViewed viewed(&connection);
        return fill(viewed);
    }
    case TKind::Flagged: {
        TSPAddContentFlagged flagged(&connection);
        flagged.Setfflag_score(QStringLiteral("1")); // weight 2
        return fill(flagged);
    }
    }
    return QString();
}

// Rows of the tab-separated answer of AdminSql.
std::vector<QStringList> Rows(const QString& answer) {
    std::vector<QStringList> rows;
    for (const QString& line : answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows.push_back(line.split(QLatin1Char('\t')));
    return rows;
}

TEST(DbCluster, ProcedureChecksPassOnEveryNode) {
    TTestCluster& cluster = SharedCluster();
    for (int node = 1; node <= cluster.Nodes(); ++node) {
        QProcess checks;
        checks.setProcessChannelMode(QProcess::MergedChannels);
        checks.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(BRAMBLENEST_SOURCE_DIR "/central/tests/test_procedures.py"),
                      QStringLiteral("--dir"), cluster.NodeDir(node)});
        ASSERT_TRUE(checks.waitForFinished(300000)) << "node " << node;
        const QString out = QString::fromUtf8(checks.readAll());
        const QString summary = out.trimmed().section(QLatin1Char('\n'), -1);
        std::cout << "node " << node << ": " << summary.toStdString() << std::endl;
        EXPECT_EQ(checks.exitCode(), 0) << "node " << node << "\n" << out.toStdString();
        EXPECT_TRUE(summary.endsWith(QLatin1String(" 0 failed"))) << summary.toStdString();
    }
}

// Twenty families report the same ten new urls at the same moment, spread over the three nodes, one kind of
// report each. Every url ends as one row, and its counts are exactly the reports that succeeded; a report
// may only fail with a conflict: error 1213 after the server's and the connection's repeats, or, on a
// cluster slowed down enough (seen once in the sanitizer run, after a 50 s wait), error 1205, the wait for
// another report's row lock running out. The procedure rolls either back whole.
TEST(DbCluster, TwentyClientsReportingTheSameTenNewUrlsThroughDifferentNodes) {
    TTestCluster& cluster = SharedCluster();
    constexpr int Clients = 20;
    constexpr int Urls = 10;
    struct TClient {
        std::map<int, QString> Ids; // url index -> content id returned
        int Succeeded[Urls] = {};
        std::vector<std::string> Errors;
    };
    std::vector<TClient> clients(Clients);
    std::latch ready(Clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back([&, i] {
            TClient& me = clients[static_cast<size_t>(i)];
            TDbConnection connection(cluster.Settings(1 + i % cluster.Nodes()));
            try {
                connection.Open();
            } catch (const std::exception& e) {
                me.Errors.push_back(e.what());
            }
            ready.arrive_and_wait();
            for (int u = 0; u < Urls; ++u) {
                try {
                    me.Ids[u] =
                        Report(connection, static_cast<TKind>(i % 3), Url(QStringLiteral("same-%1").arg(u)));
                    ++me.Succeeded[u];
                } catch (const std::exception& e) {
                    me.Errors.push_back(e.what());
                }
            }
        });
    for (std::thread& t : threads)
        t.join();

    int conflicts = 0;
    int succeeded = 0;
    for (const TClient& c : clients) {
        for (const std::string& error : c.Errors) {
            EXPECT_TRUE(error.find("Deadlock") != std::string::npos ||
                        error.find("Lock wait timeout exceeded") != std::string::npos)
                << error;
            ++conflicts;
        }
        for (int n : c.Succeeded)
            succeeded += n;
    }
    std::cout << succeeded << " reports succeeded, " << conflicts << " refused with a conflict" << std::endl;

    for (int node = 1; node <= cluster.Nodes(); ++node) {
        const auto rows = Rows(cluster.AdminSql(
            node,
            QStringLiteral("SELECT url, content_id, count_added, count_viewed, count_flagged, flag_weight, "
                           "(SELECT COUNT(*) FROM content_reports r WHERE r.content_id = c.content_id) "
                           "FROM content c WHERE url LIKE '%1%'")
                .arg(Url(QStringLiteral("same-")))));
        ASSERT_EQ(rows.size(), static_cast<size_t>(Urls)) << "node " << node;
        for (const QStringList& row : rows) {
            const int u = row[0].section(QLatin1Char('-'), -1).toInt();
            int expected[3] = {};
            int reports = 0;
            for (int i = 0; i < Clients; ++i) {
                const TClient& c = clients[static_cast<size_t>(i)];
                expected[i % 3] += c.Succeeded[u];
                reports += c.Succeeded[u];
                if (c.Ids.count(u)) {
                    EXPECT_EQ(c.Ids.at(u), row[1])
                        << "client " << i << " got another id for " << row[0].toStdString();
                }
            }
            EXPECT_GT(reports, 0) << row[0].toStdString();
            EXPECT_EQ(row[2].toInt(), expected[0])
                << "approvals of " << row[0].toStdString() << " on node " << node;
            EXPECT_EQ(row[3].toInt(), expected[1])
                << "views of " << row[0].toStdString() << " on node " << node;
            EXPECT_EQ(row[4].toInt(), expected[2])
                << "flags of " << row[0].toStdString() << " on node " << node;
            EXPECT_EQ(row[5].toInt(), 2 * expected[2]) << row[0].toStdString();
            EXPECT_EQ(row[6].toInt(), reports) << "report rows of " << row[0].toStdString();
        }
    }
}

// Four families call through node 2 without pause while node 2 is shut down. Each connection moves to the
// next node (3): the call that was under way when node 2 went may fail (it is not repeated), every later call
// succeeds. Every report that succeeded is recorded exactly once, a failed one at most once, and no report
// twice; the counts are the report rows.
TEST(DbCluster, NodeStoppedWhileFamiliesCallTheirConnectionsMoveOnAndNoReportIsLostOrDoubled) {
    TTestCluster& cluster = SharedCluster();
    if (!cluster.NodeRunning(2))
        cluster.StartNode(2);
    constexpr int Families = 4;
    struct TCall {
        QString Mark;
        bool Succeeded = false;
        std::string Error;
    };
    struct TFamily {
        std::vector<TCall> Calls;
        std::unique_ptr<TDbConnection> Connection;
        std::atomic<int> SucceededAfterStop{0};
    };
    std::vector<TFamily> families(Families);
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int f = 0; f < Families; ++f)
        threads.emplace_back([&, f] {
            TFamily& me = families[static_cast<size_t>(f)];
            me.Connection = std::make_unique<TDbConnection>(cluster.Settings(2));
            for (int n = 0; !done; ++n) {
                TCall call;
                call.Mark = QStringLiteral("%1-stop-f%2-c%3").arg(RunMark()).arg(f).arg(n);
                const bool afterStop = stopped;
                try {
                    Report(*me.Connection, TKind::Added, Url(QStringLiteral("stop-%1").arg(n % 3)),
                           call.Mark);
                    call.Succeeded = true;
                    if (afterStop)
                        ++me.SucceededAfterStop;
                } catch (const std::exception& e) {
                    call.Error = e.what();
                }
                me.Calls.push_back(call);
                ++calls;
            }
        });
    const auto deadline = TClock::now() + std::chrono::seconds(60);
    while (calls < 20 * Families && TClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cluster.StopNode(2);
    stopped = true;
    const auto enoughAfterStop = [&] {
        for (const TFamily& family : families)
            if (family.SucceededAfterStop < 20)
                return false;
        return true;
    };
    while (!enoughAfterStop() && TClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
    for (std::thread& t : threads)
        t.join();

    std::map<QString, const TCall*> byMark;
    for (const TFamily& family : families) {
        int failed = 0;
        for (const TCall& call : family.Calls) {
            byMark[call.Mark] = &call;
            if (!call.Succeeded) {
                ++failed;
                std::cout << "call " << call.Mark.toStdString() << " failed: " << call.Error << std::endl;
            }
        }
        EXPECT_LE(failed, 1) << "only the call under way when the node stopped may fail";
        EXPECT_GE(family.SucceededAfterStop.load(), 20);
        EXPECT_EQ(family.Connection->CurrentServer(), cluster.Address(3));
        EXPECT_EQ(family.Connection->OpenCount(), 2);
    }

    // The report rows (approvals keep their search text, here the call's mark) as node 1 and node 3 hold
    // them.
    for (int node : {1, 3}) {
        std::map<QString, int> recorded;
        for (const QStringList& row : Rows(cluster.AdminSql(
                 node,
                 QStringLiteral("SELECT search_string, COUNT(*) FROM content_reports WHERE search_string "
                                "LIKE '%1-stop-%' GROUP BY search_string")
                     .arg(RunMark()))))
            recorded[row[0]] = row[1].toInt();
        for (const auto& [mark, call] : byMark) {
            const int times = recorded.count(mark) ? recorded[mark] : 0;
            if (call->Succeeded) {
                EXPECT_EQ(times, 1) << mark.toStdString() << " on node " << node;
            } else {
                EXPECT_LE(times, 1) << mark.toStdString() << " on node " << node;
            }
        }
        for (const auto& [mark, times] : recorded)
            EXPECT_TRUE(byMark.count(mark)) << "a report nobody made: " << mark.toStdString();
        for (const QStringList& row : Rows(cluster.AdminSql(
                 node, QStringLiteral("SELECT c.url, c.count_added, COUNT(r.report_id) FROM content c "
                                      "LEFT JOIN content_reports r ON r.content_id = c.content_id "
                                      "WHERE c.url LIKE '%1' GROUP BY c.content_id")
                           .arg(Url(QStringLiteral("stop-%"))))))
            EXPECT_EQ(row[1], row[2]) << row[0].toStdString() << " on node " << node;
    }
}

// Node 2 is down while the others take reports; started again, it catches up and holds the same counts as the
// others, and takes calls again.
TEST(DbCluster, StoppedNodeRejoinsHoldingTheSameCounts) {
    TTestCluster& cluster = SharedCluster();
    if (cluster.NodeRunning(2))
        cluster.StopNode(2);
    EXPECT_FALSE(cluster.NodeRunning(2));
    for (int node : {1, 3}) {
        TDbConnection connection(cluster.Settings(node));
        for (int n = 0; n < 15; ++n)
            Report(connection, static_cast<TKind>(n % 3), Url(QStringLiteral("rejoin-%1").arg(n % 5)));
        EXPECT_EQ(connection.CurrentServer(), cluster.Address(node));
    }
    cluster.StartNode(2);
    EXPECT_TRUE(cluster.NodeRunning(2));

    const QString totals =
        QStringLiteral(
            "SELECT COUNT(*), SUM(count_added), SUM(count_viewed), SUM(count_flagged), SUM(flag_weight), "
            "BIT_XOR(CRC32(CONCAT_WS('/', content_id, url, count_added, count_viewed, count_flagged))) FROM "
            "content;\n"
            "SELECT COUNT(*), BIT_XOR(CRC32(CONCAT_WS('/', report_id, content_id, kind))) FROM "
            "content_reports;\n"
            "SELECT COUNT(*), SUM(count_added), SUM(count_viewed), SUM(count_flagged) FROM content WHERE url "
            "LIKE '%1';\n")
            .arg(Url(QStringLiteral("rejoin-%")));
    const QString reference = cluster.AdminSql(1, totals);
    std::cout << "node 1 holds:\n" << reference.toStdString();
    EXPECT_TRUE(reference.contains(QStringLiteral("\n5\t10\t10\t10\n"))) << reference.toStdString();
    for (int node = 2; node <= cluster.Nodes(); ++node)
        EXPECT_EQ(cluster.AdminSql(node, totals), reference) << "node " << node;

    // The rejoined node takes calls again, and the others see them.
    TDbConnection connection(cluster.Settings(2));
    const QString id = Report(connection, TKind::Viewed, Url(QStringLiteral("rejoin-0")));
    EXPECT_EQ(connection.CurrentServer(), cluster.Address(2));
    EXPECT_EQ(
        cluster.AdminSql(3, QStringLiteral("SELECT count_viewed FROM content WHERE content_id = %1").arg(id))
            .trimmed(),
        QStringLiteral("3"));
    // Starting the running cluster again keeps its ports and its data.
    const std::vector<unsigned> ports{cluster.Port(1), cluster.Port(2), cluster.Port(3)};
    cluster.Start();
    EXPECT_EQ((std::vector<unsigned>{cluster.Port(1), cluster.Port(2), cluster.Port(3)}), ports);
    EXPECT_EQ(cluster.AdminSql(3, totals), cluster.AdminSql(1, totals));
}

} // namespace
