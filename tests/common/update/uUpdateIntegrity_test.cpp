/*
 * Checks the two tests an update manifest must pass: a signature made with one of the given keys,
 * and a serial not below the one remembered in the registry. Both report a problem as text, and an
 * empty answer means accepted. RememberUpdateSerial stores the number that InstalledUpdateSerial
 * and UpdateSerialProblem then read. Environment variables place the hives in a temporary folder,
 * and a test may redirect them midway.
 */
#include "uUpdateIntegrity.h"

#include "TestKeyPair.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(UpdateIntegrity, OnlyTheSignatureOfTheSameManifestUnderATrustedKeyPasses) {
    const TestKeyPair key, other, rsa(EVP_PKEY_RSA);
    const QByteArray manifest = R"({"Serial":1,"List":[]})";
    const QByteArray signature = key.Sign(manifest);
    // Whitespace after the Base64 text, such as a file's final newline, must not spoil the
    // signature.
    EXPECT_EQ(VerifyManifestSignature(manifest, signature + "\n", {key.publicPem}), "");
    EXPECT_EQ(VerifyManifestSignature(manifest, signature, {other.publicPem, key.publicPem}), "")
        << "any one trusted key will do";
    struct Case {
        const char* name;
        QByteArray manifest, signature;
        QStringList keys;
    };
    // Each row departs from the accepted call in one respect. The 40 characters of "too short" are
    // whole Base64 groups that decode to 30 bytes, so it is the length that fails and not the
    // encoding.
    const std::vector<Case> refused = {
        {"tampered manifest", R"({"Serial":1,"List":[1]})", signature, {key.publicPem}},
        {"another key", manifest, signature, {other.publicPem}},
        {"no key at all", manifest, signature, {}},
        {"not Base64", manifest, "@@@@", {key.publicPem}},
        {"too short", manifest, signature.left(40), {key.publicPem}},
        {"empty", manifest, "", {key.publicPem}},
        {"RSA key", manifest, signature, {rsa.publicPem}},
        {"no PEM", manifest, signature, {"garbage"}},
    };
    for (const Case& c : refused) {
        EXPECT_NE(VerifyManifestSignature(c.manifest, c.signature, c.keys), "") << c.name;
    }
}

// Hives of a test's own; the machine's can be made unwritable (a file where its folder would be).
class UpdateSerialRecord : public testing::Test {
protected:
    void SetUp() override {
        qputenv("NEMRIX_HKCU_PATH", QFile::encodeName(folder_.filePath("HKCU.db")));
        qputenv("NEMRIX_HKLM_PATH", QFile::encodeName(folder_.filePath("machine/HKLM.db")));
    }
    void TearDown() override {
        qunsetenv("NEMRIX_HKCU_PATH");
        qunsetenv("NEMRIX_HKLM_PATH");
    }
    void RefuseTheMachineHive() {
        QFile blocker(folder_.filePath("blocked"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        // "blocked" is a plain file, so no folder of that name can be made to hold the hive.
        qputenv("NEMRIX_HKLM_PATH", QFile::encodeName(folder_.filePath("blocked/HKLM.db")));
    }

    QTemporaryDir folder_;
};

TEST_F(UpdateSerialRecord, AnInstallationOfTheUsersOwnKeepsItsSerialWhereTheUserMayWrite) {
    for (const bool machineWritable : {true, false}) {
        SCOPED_TRACE(machineWritable ? "machine hive" : "user hive");
        if (!machineWritable) {
            RefuseTheMachineHive();
            // A fresh user hive, so the second round also starts with nothing applied.
            qputenv("NEMRIX_HKCU_PATH", QFile::encodeName(folder_.filePath("user2/HKCU.db")));
        }
        EXPECT_EQ(UpdateSerialProblem(0), "") << "nothing applied yet";
        QString error;
        ASSERT_TRUE(RememberUpdateSerial(5, error)) << error.toStdString();
        EXPECT_EQ(InstalledUpdateSerial(), 5u);
        // The installed serial itself is accepted again; only a lower one is refused.
        EXPECT_EQ(UpdateSerialProblem(5), "");
        EXPECT_EQ(UpdateSerialProblem(4), "the manifest's serial 4 is below the installed 5");
        // A lower serial is reported as success but changes nothing: the record keeps the highest
        // number.
        ASSERT_TRUE(RememberUpdateSerial(3, error));
        EXPECT_EQ(InstalledUpdateSerial(), 5u) << "never lowered";
    }
}

TEST_F(UpdateSerialRecord, AnUnreadableRecordRefusesTheManifestWithoutThrowing) {
    QFile garbage(folder_.filePath("HKCU.db"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    // Closing flushes the bytes to disk before the hive is read.
    garbage.close();
    EXPECT_TRUE(UpdateSerialProblem(7).startsWith("cannot read the installed serial: "));
}

}  // namespace
