/*
 * Feeds TUpdateFromMainJsonInfo with manifests built as JSON text and checks which entries it
 * selects, how it flags them and what its lists hold after a refusal. The fixture supplies a
 * temporary program folder, a version reader that reports 1.2.3 for any path, and a log callback
 * that collects the ERROR lines. The result lists run in parallel: one index means the same entry
 * in Names, NeedUpdate, ZipNames and Sha256s.
 */
#include "uUpdateFromMainJsonInfo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 64 characters, the length of a SHA-256 digest in hex; a shorter text makes the manifest refused.
const QString Digest = QString(64, 'a');

// Without the last argument the entry has no RequiredVer key at all, which is a case of its own
// beside a number or a text.
QJsonObject Entry(const QString& name, const QString& version, bool must,
                  const QJsonValue& required = QJsonValue::Undefined) {
    QJsonObject entry{{"Name", name},    {"ZipName", name + ".zip"}, {"UnzipName", name},
                      {"UnzipPath", ""}, {"Version", version},       {"Must", must},
                      {"Sha256", Digest}};
    if (!required.isUndefined()) {
        entry["RequiredVer"] = required;
    }
    return entry;
}

QString Manifest(const QJsonArray& list) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"List", list}}).toJson());
}

class UpdateFromMain : public ::testing::Test {
protected:
    // The files stay empty: only their existence counts, as the version comes from the callback
    // below.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"present", "launcher"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QString Program() const { return folder.path() + '/'; }

    QTemporaryDir folder;
    QStringList errors;
    // Declared after errors and so destroyed before it, because the log callback writes to that
    // list.
    TUpdateFromMainJsonInfo info{[](const QString&) { return QStringLiteral("1.2.3"); },
                                 [this](const QString& category, const QString& line) {
                                     if (category == "ERROR") {
                                         errors << line;
                                     }
                                 }};
};

}  // namespace

TEST_F(UpdateFromMain, SelectsAndFlagsEntries) {
    // RequiredVer is held against the 4 passed below: -1 and 5 drop their entries, while 3, the
    // text "2" and a missing key let them through.
    const QString manifest = Manifest({
        Entry("skipped", "9.9.9", true, -1),
        Entry("tooNew", "9.9.9", true, 5),
        Entry("present", "1.2.10", false),
        Entry("launcher", "1.2.3", true, 3),
        Entry("missingMust", "1.0.0", true),
        Entry("missingOptional", "1.0.0", false, "2"),
    });
    ASSERT_TRUE(info.GetUpdateFromMainJsonInfo(manifest, 4, Program()));
    EXPECT_EQ(info.Names, (QStringList{"present", "launcher", "missingMust", "missingOptional"}));
    // In order: 1.2.10 replaces the installed 1.2.3, though plain text order would put it lower;
    // an equal version needs nothing, even with Must set; a missing file is needed with Must and
    // left alone without it.
    EXPECT_EQ(info.NeedUpdate, (QStringList{"Y", "N", "Y", "N"}));
    EXPECT_EQ(info.ZipNames.at(1), QStringLiteral("launcher.zip"));
    EXPECT_EQ(info.Sha256s.at(0), Digest);
    EXPECT_EQ(info.IndexOfName("launcher"), 1);
    EXPECT_EQ(info.IndexOfName("Launcher"), -1);
}

TEST_F(UpdateFromMain, RefusesUnsafeOrUnhashedManifests) {
    // Fills the lists with launcher first, so that its absence after each refusal below shows that
    // they were emptied.
    ASSERT_TRUE(
        info.GetUpdateFromMainJsonInfo(Manifest({Entry("launcher", "2.0.0", true)}), 4, Program()));
    QJsonObject traversal = Entry("launcher", "2.0.0", true);
    traversal["UnzipPath"] = "../outside";
    QJsonObject absolute = Entry("launcher", "2.0.0", true);
    absolute["ZipName"] = "/etc/launcher.zip";
    QJsonObject unhashed = Entry("launcher", "2.0.0", true);
    unhashed.remove("Sha256");
    QJsonObject shortHash = Entry("launcher", "2.0.0", true);
    shortHash["Sha256"] = "abc";
    for (const QJsonObject& bad : {traversal, absolute, unhashed, shortHash}) {
        errors.clear();
        // The good entry stands before the bad one, so one bad entry is seen to refuse the whole
        // manifest.
        EXPECT_FALSE(info.GetUpdateFromMainJsonInfo(
            Manifest({Entry("present", "1.0.0", true), bad}), 4, Program()));
        EXPECT_EQ(info.IndexOfName("launcher"), -1) << "nothing of a refused manifest is kept";
        EXPECT_EQ(errors.size(), 1);
    }
}

TEST_F(UpdateFromMain, KeepsTheListsWhenNothingCanBeRead) {
    ASSERT_TRUE(
        info.GetUpdateFromMainJsonInfo(Manifest({Entry("launcher", "2.0.0", true)}), 4, Program()));
    // An empty text, a missing List and an empty List all return false and leave the earlier
    // result in place.
    EXPECT_FALSE(info.GetUpdateFromMainJsonInfo(QString(), 4, Program()));
    EXPECT_FALSE(info.GetUpdateFromMainJsonInfo(R"({"Other": 1})", 4, Program()));
    EXPECT_FALSE(info.GetUpdateFromMainJsonInfo(R"({"List": []})", 4, Program()));
    EXPECT_EQ(info.IndexOfName("launcher"), 0);
    // A List that is not an array also returns false, but this one empties the lists.
    EXPECT_FALSE(info.GetUpdateFromMainJsonInfo(R"({"List": "launcher"})", 4, Program()));
    EXPECT_EQ(info.IndexOfName("launcher"), -1);
}
