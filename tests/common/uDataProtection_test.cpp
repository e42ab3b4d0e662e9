/*
 * Checks how the proxy password is protected and stored, once with no session bus and once with a
 * real keyring daemon on a private bus. The first suite expects protection to fail, the earlier
 * stored value to stay and the log to give the reason. The second starts bus and daemon once for
 * all its tests and then follows a password through sealing, the registry and back. MyInfo is the
 * shared state: GetCommonRegInfo fills it from the registry and SetCommonRegInfo writes it out.
 */
#include "uDataProtection.h"

#include <Registry.h>

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "PrivateBusDaemon.h"
#include "Process.h"
#include "settings_fixture.h"
#include "uLogClock.h"
#include "uRegInfo.h"

namespace {

namespace reg = platform::registry;

reg::Key userKey() {
    return *reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\User", true);
}

// Runs the real protection against no session bus at all.
class NoKeyringTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Nothing listens at this address, so each attempt to reach a keyring fails. It is set
        // after the base setup so that it has the last word.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nemrix-test-bus", 1);
    }
};

TEST_F(NoKeyringTest, PasswordIsNotStoredAndAnEarlierValueStays) {
    QString whyNot;
    EXPECT_FALSE(ProtectUserData("pw", whyNot));
    EXPECT_FALSE(whyNot.isEmpty());

    // An earlier value is planted so the test can tell "left alone" from "deleted" or
    // "overwritten" when the new password cannot be protected.
    userKey().writeString("ProxyServerPassword", "earlier");
    MyInfo.ProxyServerPassword = QStringLiteral("new secret");
    const QString logFolder = path(QStringLiteral("log"));
    // The folder has to be set before SetCommonRegInfo runs, since the line it logs is looked for
    // there.
    LogThread->SetLogFolder(logFolder);
    TRegInfo::SetCommonRegInfo();
    EXPECT_EQ(userKey().readString("ProxyServerPassword"), std::optional<std::string>("earlier"));

    // The log says why, without the password. Ending the log thread writes every line out; the
    // suites after this one log nothing they check.
    LogThread->Terminate();
    QFile log(logFolder + "/EVENT" + TLogClock::Now().date().toString("yyyyMMdd") + ".log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(lines.contains("TRegInfo SetCommonRegInfo - ProxyServerPassword not stored: "))
        << lines.toStdString();
    EXPECT_FALSE(lines.contains("new secret"));
}

// A private session bus with an unlocked keyring daemon, for the whole suite. A daemon that
// does not come up fails every test of the suite: a skip would hide a broken keyring.
class KeyringTest : public SettingsTest {
protected:
    // The reason for a failed start is kept here and reported by SetUp in each test; an empty text
    // means that the keyring answers.
    static void SetUpTestSuite() { failure_ = startKeyring(); }

    // Returns an empty text on success, else the reason. The order matters: folders and variables
    // come first because the bus and the daemon inherit them, then the bus, whose address the
    // daemon needs, then the daemon, and last a trial call.
    static QString startKeyring() {
        if (!home_.isValid()) {
            return QStringLiteral("no temporary home");
        }
        const QString runtime = home_.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        // A runtime directory is expected to be accessible to its owner alone.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime.toUtf8(), 1);
        setenv("HOME", home_.path().toUtf8(), 1);
        const QString data = home_.filePath(QStringLiteral("data"));
        setenv("XDG_DATA_HOME", data.toUtf8(), 1);

        bus_.emplace("unix:path=" + runtime.toStdString() + "/bus");
        if (bus_->address().empty()) {
            return QString::fromStdString(bus_->error());
        }
        // Set for this process too, so that ProtectUserData talks to the private bus and not to
        // the desktop's own.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);

        // --unlock reads the new login keyring's password from stdin.
        const QString password = home_.filePath(QStringLiteral("password"));
        QFile passwordFile(password);
        if (!passwordFile.open(QIODevice::WriteOnly) ||
            passwordFile.write("test keyring password") < 0) {
            return QStringLiteral("cannot write ") + password;
        }
        // Closing flushes the buffered password to disk; the daemon reads the file as its stdin
        // and could otherwise find it empty.
        passwordFile.close();
        platform::process::StartOptions options(
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).toStdString(),
            {"--foreground", "--unlock", "--components=secrets"});
        options.stdinFile = password.toStdString();
        // The daemon's messages go to a file so that they can be quoted if no login keyring
        // appears.
        options.stderrFile = home_.filePath(QStringLiteral("keyring.err")).toStdString();
        std::string error;
        auto keyring = platform::process::startChild(options, &error);
        if (!keyring) {
            return QString::fromStdString(error);
        }
        keyring_.emplace(std::move(*keyring));
        // Asked before its login keyring exists, the daemon wants to prompt for a new default
        // keyring and the call hangs: wait for the keyring file first.
        const QString login = data + QStringLiteral("/keyrings/login.keyring");
        // Up to 100 waits of 100 ms, so about ten seconds; the check after the loop tells a
        // timeout from success.
        for (int wait = 0; wait < 100 && !QFile::exists(login); ++wait) {
            QThread::msleep(100);
        }
        if (!QFile::exists(login)) {
            QFile errors(home_.filePath(QStringLiteral("keyring.err")));
            errors.open(QIODevice::ReadOnly);
            return QStringLiteral("the keyring daemon made no login keyring: ") +
                   QString::fromUtf8(errors.readAll());
        }
        QString whyNot;
        // The keyring file may exist before the service answers on the bus, so a real call is
        // repeated until it succeeds. After 100 failures the reason of the last one is returned.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (ProtectUserData("probe", whyNot)) {
                return {};
            }
            QThread::msleep(100);
        }
        return QStringLiteral("the keyring does not answer: ") + whyNot;
    }
    static void TearDownTestSuite() {
        // The daemon ends before its bus goes away. It is empty if the start failed earlier, hence
        // the check.
        if (keyring_) {
            keyring_->terminate();
            keyring_->wait(std::chrono::seconds(5));
        }
        keyring_.reset();  // a daemon still running is killed
        bus_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString();
        // Read before the base setup and put back after it, because the test process must go on
        // using the same home as the daemon started for the suite.
        const QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME");
        SettingsTest::SetUp();
        // The keyring daemon keeps the suite's home.
        setenv("HOME", home, 1);
        setenv("XDG_DATA_HOME", data, 1);
    }

    static inline QString failure_;
    static QTemporaryDir home_;
    static inline std::optional<testsupport::PrivateBusDaemon> bus_;
    static inline std::optional<platform::process::Child> keyring_;
};
// Lives until the program ends, so the folder outlasts both bus and daemon, which are stopped in
// TearDownTestSuite.
QTemporaryDir KeyringTest::home_;

TEST_F(KeyringTest, SealedBytesOpenOnlyUnchanged) {
    QString whyNot;
    const auto sealed = ProtectUserData("비밀 password", whyNot);
    ASSERT_TRUE(sealed) << whyNot.toStdString();
    EXPECT_FALSE(sealed->contains("password"));
    // Sealing the same text twice must give different bytes, so equal passwords cannot be
    // recognised by comparing stored values.
    EXPECT_NE(ProtectUserData("비밀 password", whyNot), sealed);
    EXPECT_EQ(UnprotectUserData(*sealed, whyNot), QByteArray("비밀 password"));

    QByteArray changed = *sealed;
    // Flipping the lowest bit of the last byte is the smallest possible change; it must make
    // opening fail instead of giving a slightly different text.
    changed[changed.size() - 1] = char(changed.back() ^ 1);
    EXPECT_FALSE(UnprotectUserData(changed, whyNot));
    // Five bytes are a cut-off value, which has to be refused as well.
    EXPECT_FALSE(UnprotectUserData(sealed->left(5), whyNot));
}

TEST_F(KeyringTest, ProxyPasswordIsStoredProtectedAndAPlainOneIsReplaced) {
    // A password stored as plain text is still accepted and loses its surrounding blanks on
    // reading; the next save replaces it.
    userKey().writeString("ProxyServerPassword", "  plain  ");
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(MyInfo.ProxyServerPassword, u"plain");

    TRegInfo::SetCommonRegInfo();
    const auto stored = userKey().readValue("ProxyServerPassword");
    ASSERT_TRUE(stored);
    // The value type changes from string to binary under the same name, so no plain copy stays
    // beside it.
    EXPECT_EQ(stored->type, reg::ValueType::Binary);
    EXPECT_EQ(std::search(stored->data.begin(), stored->data.end(), "plain", "plain" + 5),
              stored->data.end());

    // Clearing the memory copy makes sure that the password read next comes from the stored,
    // protected value.
    MyInfo = TMyInfo{};
    TRegInfo::GetCommonRegInfo();
    EXPECT_EQ(MyInfo.ProxyServerPassword, u"plain");

    // Saving an empty password removes the value altogether instead of storing a sealed empty
    // text.
    MyInfo.ProxyServerPassword.clear();
    TRegInfo::SetCommonRegInfo();
    EXPECT_FALSE(userKey().valueExists("ProxyServerPassword"));
}

}  // namespace
