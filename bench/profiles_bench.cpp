// Start-up load of the children's approved lists (one detail call per record) against the same calls made
// by a bare Connector/C loop, and the save of those lists. Needs a central server: 127.0.0.1 and the port
// in BN_TEST_DB_PORT (default 3306), as the test script or scripts/central-server.sh start it.
#include "content/content_lists.h"
#include "profiles/users.h"
#include "server/db_connection.h"
#include "server/stored_procs.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstring>
#include <memory>

namespace {

constexpr int Children = 5;
constexpr int RecordsPerChild = 400;

TDbSettings Settings() {
    TDbSettings settings = TDbSettings::BuiltIn();
    bool ok = false;
    const unsigned port = qEnvironmentVariable("BN_TEST_DB_PORT").toUInt(&ok);
    settings.Host = QStringLiteral("127.0.0.1");
    if (ok)
        settings.Port = port;
    return settings;
}

struct TFixture {
    std::unique_ptr<TDbConnection> Connection;
    QTemporaryDir Dir;
    std::unique_ptr<TRegStore> Store;
    QStringList Ids;

    TFixture() {
        Connection = std::make_unique<TDbConnection>(Settings());
        Connection->Open();
        TSPGetSuggestedContent match(Connection.get());
        for (bool positive : {true, false}) {
            match.Setf_age(QString());
            match.Setf_positive_score(positive);
            match.Setf_request_iteration(-1);
            match.Open();
            for (match.First(); !match.Eof(); match.Next())
                Ids << match.FieldAsString(QStringLiteral("content_id"));
        }
        // The seed holds fewer videos than a child's list here: report more until there are enough.
        TSPAddContentAdded add(Connection.get());
        for (int i = 0; Ids.size() < RecordsPerChild; ++i) {
            add.Setfcontent_title(QStringLiteral("Bench video %1").arg(i));
            add.Setfcontent_url(QStringLiteral("http://127.0.0.1:8765/v/bench%1").arg(i));
            add.Setfcontent_type(QStringLiteral("VID"));
            add.Setfage(QStringLiteral("5"));
            add.ExecProc();
            const QString id = add.Getfcontent_id();
            if (!Ids.contains(id))
                Ids << id;
        }
        Ids = Ids.mid(0, RecordsPerChild);
        Store = std::make_unique<TRegStore>(Dir.filePath(QStringLiteral("registry.sqlite3")));
        for (int c = 0; c < Children; ++c) {
            const QString key = TUser::UsersKey + QStringLiteral("\\{CHILD-%1}").arg(c);
            Store->WriteString(key, QStringLiteral("ID"), QStringLiteral("{CHILD-%1}").arg(c));
            Store->Transaction([&] {
                for (const QString& id : Ids)
                    Store->WriteString(key + QStringLiteral("\\Content"), id, id);
            });
        }
    }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

void BM_LoadAllChildren(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        auto users = std::make_unique<TUsers>(*f.Store, f.Connection.get());
        users->LoadAll();
        benchmark::DoNotOptimize(users->Items(Children - 1)->AddedTable->Item(RecordsPerChild - 1)->Title);
        state.PauseTiming();
        users.reset(); // saves the lists; not part of the load
        state.ResumeTiming();
    }
    state.counters["detail_calls"] = Children * RecordsPerChild;
}

// The same detail calls through Connector/C alone: a prepared CALL, every row fetched, every result drained.
void BM_BareDetailCalls(benchmark::State& state) {
    TFixture& f = Fixture();
    const TDbSettings s = Settings();
    MYSQL* db = mysql_init(nullptr);
    mysql_optionsv(db, MYSQL_OPT_COMPRESS, nullptr);
    mysql_optionsv(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(db, s.Host.toUtf8().constData(), s.User.toUtf8().constData(),
                            s.Password.toUtf8().constData(), s.Database.toUtf8().constData(), s.Port, nullptr,
                            0)) {
        state.SkipWithError(mysql_error(db));
        mysql_close(db);
        return;
    }
    // One prepared statement, as the connection keeps one per procedure.
    const char sql[] = "CALL st_get_content_detail(?)";
    MYSQL_STMT* stmt = mysql_stmt_init(db);
    if (mysql_stmt_prepare(stmt, sql, sizeof sql - 1) != 0) {
        state.SkipWithError(mysql_stmt_error(stmt));
        mysql_stmt_close(stmt);
        mysql_close(db);
        return;
    }
    for (auto _ : state) {
        for (int c = 0; c < Children; ++c) {
            for (const QString& id : f.Ids) {
                const QByteArray idText = id.toUtf8();
                MYSQL_BIND param{};
                unsigned long length = static_cast<unsigned long>(idText.size());
                param.buffer_type = MYSQL_TYPE_STRING;
                param.buffer = const_cast<char*>(idText.constData());
                param.buffer_length = length;
                param.length = &length;
                mysql_stmt_bind_param(stmt, &param);
                mysql_stmt_execute(stmt);
                do {
                    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
                    if (!meta)
                        continue;
                    const unsigned columns = mysql_num_fields(meta);
                    std::vector<MYSQL_BIND> binds(columns);
                    std::vector<std::vector<char>> buffers(columns, std::vector<char>(4096));
                    std::vector<unsigned long> lengths(columns);
                    std::vector<my_bool> nulls(columns);
                    for (unsigned i = 0; i < columns; ++i) {
                        binds[i].buffer_type = MYSQL_TYPE_STRING;
                        binds[i].buffer = buffers[i].data();
                        binds[i].buffer_length = 4096;
                        binds[i].length = &lengths[i];
                        binds[i].is_null = &nulls[i];
                    }
                    mysql_stmt_bind_result(stmt, binds.data());
                    while (mysql_stmt_fetch(stmt) == 0)
                        benchmark::DoNotOptimize(buffers[1].data());
                    mysql_free_result(meta);
                    mysql_stmt_free_result(stmt);
                } while (mysql_stmt_next_result(stmt) == 0);
            }
        }
    }
    mysql_stmt_close(stmt);
    mysql_close(db);
    state.counters["detail_calls"] = Children * RecordsPerChild;
}

void BM_SaveAllContent(benchmark::State& state) {
    TFixture& f = Fixture();
    TUsers users(*f.Store, nullptr); // no server: the records come back from the local copy
    users.LoadAll();
    for (auto _ : state)
        users.SaveAllContent();
    state.counters["store_transactions"] = Children;
    state.counters["records"] = Children * RecordsPerChild;
}

} // namespace

BENCHMARK(BM_LoadAllChildren)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BareDetailCalls)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_SaveAllContent)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
