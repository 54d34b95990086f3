#include "platform/file_version.h"
#include "platform/nest_error.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileVersion, ReadsTheVersionTheBuildWroteIntoTheProgram) {
    const QString program = TestSupport::ProgramDir() + QStringLiteral("/bramblenest");
    ASSERT_TRUE(QFile::exists(program));
    EXPECT_EQ(ReadFileVersionText(program), QStringLiteral(BRAMBLENEST_TEST_PROGRAM_VERSION));
}

TEST(FileVersion, MissingFileIsZeroAndFileWithoutVersionIsAnError) {
    QTemporaryDir dir;
    EXPECT_EQ(ReadFileVersionText(dir.filePath(QStringLiteral("nothing"))), QStringLiteral("0.0.0.0"));

    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no version here");
    // A tag cut short is no version either.
    file.write(FileVersionTag() + QByteArray("\x01\x00", 2));
    file.close();
    try {
        ReadFileVersionText(plain);
        FAIL() << "expected an error";
    } catch (const ENestError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't get file version information for ") + plain);
    }
}

TEST(FileVersion, StampedRecordReadsBackWithSixteenBitParts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stamped"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'x'));
    file.write(MakeFileVersionRecord({1, 0, 65535, 300}));
    file.write(QByteArray(10, 'y'));
    file.close();
    EXPECT_EQ(ReadFileVersionText(path), QStringLiteral("1.0.65535.300"));
}

} // namespace
