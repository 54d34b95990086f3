// 2,000 calls of st_get_content_detail through the procedure wrappers against the same calls made by a bare
// Connector/C loop (one statement prepared once), on the same server and in the same run; reported as the
// time per call of each and their ratio ("ratio_to_bare").
//
//   BN_TEST_DB_PORT=<port> build/bin/stored_procs_bench
#include "server/db_connection.h"
#include "server/stored_procs.h"

#include <benchmark/benchmark.h>
#include <errmsg.h>
#include <mysql.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Calls = 2000;
constexpr int Block = 10;

TDbSettings Settings() {
    bool ok = false;
    const unsigned port = qEnvironmentVariable("BN_TEST_DB_PORT").toUInt(&ok);
    if (!ok)
        throw std::runtime_error("BN_TEST_DB_PORT is not set to the port of a running central server");
    TDbSettings s = TDbSettings::BuiltIn();
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = port;
    return s;
}

// The content ids the calls ask for, in turn.
std::vector<QString> ContentIds(TDbConnection& connection) {
    TSPGetSuggestedContent match(&connection);
    match.Setf_positive_score(true);
    match.Setf_request_iteration(0);
    match.Open();
    std::vector<QString> ids;
    for (match.First(); !match.Eof(); match.Next())
        ids.push_back(match.FieldAsString(QStringLiteral("content_id")));
    if (ids.empty())
        throw std::runtime_error("the server has no content");
    return ids;
}

// The bare loop: one connection with the same options, the statement prepared once, the argument bound, every
// row fetched and every result drained.
class TBareLoop {
public:
    explicit TBareLoop(const TDbSettings& s) {
        FMysql = mysql_init(nullptr);
        unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(FMysql, MYSQL_OPT_PROTOCOL, &protocol);
        mysql_optionsv(FMysql, MYSQL_OPT_COMPRESS, nullptr);
        mysql_optionsv(FMysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(FMysql, "127.0.0.1", s.User.toUtf8().constData(),
                                s.Password.toUtf8().constData(), s.Database.toUtf8().constData(), s.Port,
                                nullptr, CLIENT_MULTI_RESULTS))
            throw std::runtime_error(mysql_error(FMysql));
        FStmt = mysql_stmt_init(FMysql);
        const char sql[] = "CALL st_get_content_detail(?)";
        Check(mysql_stmt_prepare(FStmt, sql, sizeof sql - 1) == 0);
        FParam.buffer_type = MYSQL_TYPE_STRING;
        FParam.buffer = FId;
        FParam.buffer_length = sizeof FId;
        FParam.length = &FIdLength;
        Check(mysql_stmt_bind_param(FStmt, &FParam) == 0);
        for (int i = 0; i < Columns; ++i) {
            FResults[i].buffer_type = MYSQL_TYPE_STRING;
            FResults[i].buffer = FBuffers[i];
            FResults[i].buffer_length = sizeof FBuffers[i];
            FResults[i].length = &FLengths[i];
            FResults[i].is_null = &FNulls[i];
        }
    }
    ~TBareLoop() {
        mysql_stmt_close(FStmt);
        mysql_close(FMysql);
    }

    // One call; returns the number of rows.
    size_t Call(const QByteArray& id) {
        memcpy(FId, id.constData(), static_cast<size_t>(id.size()));
        FIdLength = static_cast<unsigned long>(id.size());
        Check(mysql_stmt_execute(FStmt) == 0);
        size_t rows = 0;
        for (;;) {
            if (mysql_stmt_field_count(FStmt) > 0) {
                Check(mysql_stmt_store_result(FStmt) == 0);
                Check(mysql_stmt_bind_result(FStmt, FResults) == 0);
                int status;
                while ((status = mysql_stmt_fetch(FStmt)) == 0 || status == MYSQL_DATA_TRUNCATED)
                    ++rows;
                mysql_stmt_free_result(FStmt);
            }
            const int next = mysql_stmt_next_result(FStmt);
            if (next == -1)
                break;
            Check(next == 0);
        }
        return rows;
    }

private:
    void Check(bool ok) {
        if (!ok)
            throw std::runtime_error(std::string("bare loop: ") + mysql_stmt_error(FStmt));
    }

    static constexpr int Columns = 13;
    MYSQL* FMysql = nullptr;
    MYSQL_STMT* FStmt = nullptr;
    char FId[32];
    unsigned long FIdLength = 0;
    MYSQL_BIND FParam{};
    char FBuffers[Columns][512];
    unsigned long FLengths[Columns];
    my_bool FNulls[Columns];
    MYSQL_BIND FResults[Columns] = {};
};

// The same 2,000 calls both ways, alternating in blocks of ten so that a change in the machine's load during
// the run weighs on both alike.
void BM_DetailWrappersAgainstBareLoop(benchmark::State& state) {
    try {
        const TDbSettings s = Settings();
        TDbConnection connection(s);
        const std::vector<QString> ids = ContentIds(connection);
        TBareLoop bare(s);
        using TClock = std::chrono::steady_clock;
        TClock::duration bareTime{}, wrapperTime{};
        size_t bareRows = 0, wrapperRows = 0;
        for (auto _ : state) {
            for (int block = 0; block < Calls; block += Block) {
                auto start = TClock::now();
                for (int i = block; i < block + Block; ++i)
                    bareRows += bare.Call(ids[static_cast<size_t>(i) % ids.size()].toLatin1());
                bareTime += TClock::now() - start;

                start = TClock::now();
                for (int i = block; i < block + Block; ++i) {
                    TSPGetContentDetail detail(&connection);
                    detail.Setf_content_id(ids[static_cast<size_t>(i) % ids.size()]);
                    detail.Open();
                    wrapperRows += static_cast<size_t>(detail.RecordCount());
                    benchmark::DoNotOptimize(detail.FieldAsString(QStringLiteral("content_title")));
                }
                wrapperTime += TClock::now() - start;
            }
        }
        if (bareRows != static_cast<size_t>(Calls) || wrapperRows != static_cast<size_t>(Calls))
            throw std::runtime_error("a call did not return its row");
        const double bareUs = std::chrono::duration<double, std::micro>(bareTime).count() / Calls;
        const double wrapperUs = std::chrono::duration<double, std::micro>(wrapperTime).count() / Calls;
        state.counters["bare_us_per_call"] = bareUs;
        state.counters["wrapper_us_per_call"] = wrapperUs;
        state.counters["ratio_to_bare"] = wrapperUs / bareUs;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_DetailWrappersAgainstBareLoop)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
