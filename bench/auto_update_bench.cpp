// The updater's costs: comparing versions, checking a signature over a program-sized file, and how long the
// start-up's version check holds the splash when the update location is unreachable or silent.
#include "update/auto_update.h"
#include "update/update_signature.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

QByteArray SignWithDemoKey(const QByteArray& data) {
    QFile file(QStringLiteral(BRAMBLENEST_SOURCE_DIR "/update-keys/demo/private.pem"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray pem = file.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = 64;
    if (!key || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<size_t>(data.size())) != 1)
        return QByteArray();
    return signature;
}

// A socket on 127.0.0.1 that listens but never accepts: connects complete, nothing ever answers.
struct TSilentSocket {
    TSilentSocket() {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (Fd >= 0 && ::bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(Fd, 16) == 0 && ::getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            Port = ntohs(address.sin_port);
    }
    ~TSilentSocket() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Fd = -1;
    int Port = 0;
};

void BM_CompareVersions(benchmark::State& state) {
    const QString remote = QStringLiteral("1.0.1.97\r\n");
    const QString current = QStringLiteral("1.0.1.96");
    for (auto _ : state)
        benchmark::DoNotOptimize(TAutoUpdate::CompareVersions(remote, current));
}
BENCHMARK(BM_CompareVersions);

void BM_VerifySignature(benchmark::State& state) {
    const QByteArray data(static_cast<qsizetype>(state.range(0)), '\x5a');
    const QByteArray signature = SignWithDemoKey(data);
    for (auto _ : state) {
        if (!VerifyUpdateSignature(data, signature, BuildSettings::UpdatePublicKey))
            state.SkipWithError("signature did not verify");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifySignature)->Arg(64 << 10)->Arg(8 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

void BM_VersionCheckUnreachable(benchmark::State& state) {
    TSilentSocket taken;
    const int port = taken.Port;
    ::close(taken.Fd); // nothing listens there any more
    taken.Fd = -1;
    TAutoUpdate update;
    update.SetBaseUrl(QStringLiteral("http://127.0.0.1:%1/downloads").arg(port));
    update.VersionFileName = QStringLiteral("hoplet.txt");
    for (auto _ : state)
        benchmark::DoNotOptimize(update.IsNewVersionAvailable());
}
BENCHMARK(BM_VersionCheckUnreachable)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The splash waits at most the version check's time limit (10 s) for a location that never answers.
void BM_VersionCheckSilentLocation(benchmark::State& state) {
    TSilentSocket silent;
    TAutoUpdate update;
    update.SetBaseUrl(QStringLiteral("http://127.0.0.1:%1/downloads").arg(silent.Port));
    update.VersionFileName = QStringLiteral("hoplet.txt");
    for (auto _ : state)
        benchmark::DoNotOptimize(update.IsNewVersionAvailable());
}
BENCHMARK(BM_VersionCheckSilentLocation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
