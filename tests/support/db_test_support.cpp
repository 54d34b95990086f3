#include "support/db_test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

QString Script() {
    return QStringLiteral(BRAMBLENEST_SOURCE_DIR "/scripts/central-server.sh");
}

// Runs program with arguments (and input on stdin); returns stdout; throws with stderr on failure.
QString Run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(30000))
        throw std::runtime_error("could not start " + program.toStdString());
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                                  QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError()))
                                     .toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

TPrivateCentralServer* SharedServer = nullptr;

class TSharedServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete SharedServer;
        SharedServer = nullptr;
    }
};

} // namespace

TPrivateCentralServer& SharedPrivateServer() {
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new TSharedServerEnvironment);
        return true;
    }();
    (void)registered;
    if (!SharedServer) {
        auto server = std::make_unique<TPrivateCentralServer>();
        server->Start();
        SharedServer = server.release();
    }
    return *SharedServer;
}

TDbSettings TestDbSettings() {
    bool ok = false;
    const unsigned port = qEnvironmentVariable("BN_TEST_DB_PORT").toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw std::runtime_error("BN_TEST_DB_PORT is not set to the port of a running central server; run the "
                                 "tests with scripts/test.sh, which starts one");
    TDbSettings s = TDbSettings::BuiltIn();
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = port;
    return s;
}

unsigned FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("no free port");
    ::close(fd);
    return ntohs(a.sin_port);
}

TPrivateCentralServer::TPrivateCentralServer() {
    if (!FDir.isValid())
        throw std::runtime_error("no temporary folder for the private server");
}

TPrivateCentralServer::~TPrivateCentralServer() {
    try {
        Stop();
    } catch (const std::exception&) {
    }
}

void TPrivateCentralServer::Start() {
    const QString port = FPort ? QString::number(FPort) : QStringLiteral("auto");
    const QString out = Run(QStringLiteral("bash"), {Script(), QStringLiteral("start"), QStringLiteral("--dir"),
                                                     Dir(), QStringLiteral("--port"), port});
    bool ok = false;
    FPort = out.trimmed().section(QLatin1Char('\n'), -1).toUInt(&ok);
    if (!ok)
        throw std::runtime_error("central-server.sh printed no port: " + out.toStdString());
}

void TPrivateCentralServer::Stop() {
    Run(QStringLiteral("bash"), {Script(), QStringLiteral("stop"), QStringLiteral("--dir"), Dir()});
}

TDbSettings TPrivateCentralServer::Settings(const QString& database) const {
    TDbSettings s = TDbSettings::BuiltIn();
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = FPort;
    if (!database.isEmpty())
        s.Database = database;
    return s;
}

QString TPrivateCentralServer::AdminSql(const QString& database, const QString& sql) const {
    QStringList arguments{QStringLiteral("--defaults-file=") + Dir() + QStringLiteral("/my.cnf"),
                          QStringLiteral("-N"), QStringLiteral("-B")};
    if (!database.isEmpty())
        arguments << database;
    return Run(QStringLiteral("mariadb"), arguments, sql.toUtf8());
}

void TPrivateCentralServer::AddDatabase(const QString& database, const QString& sql) const {
    const TDbSettings s = Settings();
    QString setup = QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`;\n").arg(database);
    for (const char* host : {"127.0.0.1", "localhost"})
        setup += QStringLiteral("GRANT EXECUTE ON `%1`.* TO '%2'@'%3';\n")
                     .arg(database, s.User, QString::fromLatin1(host));
    AdminSql(QString(), setup);
    if (!sql.isEmpty())
        AdminSql(database, sql);
}

} // namespace TestSupport
