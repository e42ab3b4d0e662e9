/*
 * Feeds JSON manifests to GetUpdateJsonInfo and checks its return code, the entries it selects and
 * the target paths it adds. Selection compares each entry with the files of a temporary install
 * folder, whose versions come from a callback over a map, so empty files can stand for programs.
 * The code is 0 for a list that was read, 1 for a missing list, 2 for an empty one and -1 with an
 * ErrorMessage for an invalid manifest. Entry and Manifest build valid JSON around the part that a
 * case varies.
 */
#include "uUpdateJsonInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

class UpdateJsonInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.isValid());
        for (const char* file : {"nemrix", "plugin/lang/lang_1042.dat", "data.bin", "old"}) {
            // Opening a file does not create its folders, so the parent path is made first. The
            // temporary QFile closes at once and leaves an empty file.
            QDir().mkpath(QFileInfo(install_.filePath(file)).path());
            QFile(install_.filePath(file)).open(QIODevice::WriteOnly);
        }
        // Only these two have a version; data.bin and the language file exist without one.
        versions_[install_.filePath("nemrix")] = "1.2.3";
        versions_[install_.filePath("old")] = "1.0.0";
    }

    int Read(const QByteArray& body, TUpdateJsonInfo& info, QStringList& targets,
             int installed = 4) {
        // For a path not in the map, operator[] yields an empty string, which plays the part of a
        // file without a version.
        return info.GetUpdateJsonInfo(body, install_.path(), targets, installed,
                                      [this](const QString& path) { return versions_[path]; });
    }

    QStringList SelectedNames(const QByteArray& body, int installed = 4) {
        TUpdateJsonInfo info("u");
        QStringList targets;
        EXPECT_EQ(Read(body, info, targets, installed), 0) << info.ErrorMessage.toStdString();
        QStringList names;
        for (const auto& entry : info.Entries) {
            names << entry.Name;
        }
        return names;
    }

    QTemporaryDir install_;
    std::map<QString, QString> versions_;
};

// A SHA-256 in hex has 64 digits, the length the reader insists on.
const QString Hash(64, QLatin1Char('0'));

// An entry with a hash unless extra gives its own.
QByteArray Entry(const char* name, const char* unzipName, const char* extra) {
    const QString hash = QString::fromUtf8(extra).contains("Sha256")
                             ? QString()
                             : QStringLiteral(R"(,"Sha256":"%1")").arg(Hash);
    // extra is pasted right behind UnzipName, so it must be empty or begin with a comma. The
    // four-argument arg fills all places in one pass and leaves any percent sign in the values
    // alone.
    return QStringLiteral(R"({"Name":"%1","ZipName":"%1.zip","UnzipName":"%2"%3%4})")
        .arg(name, unzipName, extra, hash)
        .toUtf8();
}

QByteArray Manifest(const QList<QByteArray>& entries) {
    return "{\"Serial\":3,\"List\":[" + entries.join(',') + "]}";
}

TEST_F(UpdateJsonInfoTest, SelectsByMustVersionAndRequiredVersion) {
    // The installed nemrix is 1.2.3, so only 1.2.4 is selected; Must does not force an equal or
    // older version. A missing file is fetched only with Must, while an installed one is updated
    // without it, as old goes from 1.0.0 to 1.0.1. data.bin exists but has no version to compare,
    // so even 9.9.9 does not select it.
    const QByteArray body = Manifest({
        Entry("newer", "nemrix", R"(,"Version":"1.2.4","Must":true)"),
        Entry("same", "nemrix", R"(,"Version":"1.2.3","Must":true)"),
        Entry("older", "nemrix", R"(,"Version":"1.2.2","Must":true)"),
        Entry("missingMust", "missing.bin", R"(,"Version":"1.0.0","Must":true)"),
        Entry("missingOptional", "missing.bin", R"(,"Version":"1.0.0")"),
        Entry("optionalNewer", "old", R"(,"Version":"1.0.1")"),
        Entry("dataWithoutVersion", "data.bin", R"(,"Version":"9.9.9","Must":true)"),
        Entry("requiresFive", "missing.bin", R"(,"Version":"1.0.0","Must":true,"RequiredVer":5)"),
        Entry("never", "missing.bin", R"(,"Version":"1.0.0","Must":true,"RequiredVer":-1)"),
        Entry("requiresFour", "missing.bin", R"(,"Version":"1.0.0","Must":true,"RequiredVer":4)"),
    });
    // RequiredVer is the lowest installed version an entry applies to: at 4 the entry asking for 5
    // is left out, at 5 both are in. An entry with -1 is selected in neither run. The manifest's
    // order is kept.
    EXPECT_EQ(SelectedNames(body),
              QStringList({"newer", "missingMust", "optionalNewer", "requiresFour"}));
    EXPECT_EQ(SelectedNames(body, 5), QStringList({"newer", "missingMust", "optionalNewer",
                                                   "requiresFive", "requiresFour"}));
}

TEST_F(UpdateJsonInfoTest, TargetsListEveryApplicableEntryAndTheAgentIsSeenEvenWhenSkipped) {
    TUpdateJsonInfo info("u");
    QStringList targets{"kept"};
    // The language file exists and is optional, so it is a target without being selected. Its
    // UnzipPath is trimmed and its backslash becomes a slash. The agent needs version 9 against
    // the installed 4, so it appears in neither list, yet its flag is set.
    const QByteArray body = Manifest({
        Entry("lang", "lang_1042.dat", R"(,"UnzipPath":"  plugin\\lang  ","Version":"1.0.0")"),
        Entry("nemrixServiceAgent", "x", R"(,"RequiredVer":9,"Must":true)"),
    });
    ASSERT_EQ(Read(body, info, targets), 0);
    EXPECT_TRUE(info.HasServiceAgent);
    EXPECT_TRUE(info.Entries.empty());
    // Targets are appended, and what the caller already had in the list stays.
    EXPECT_EQ(targets, QStringList({"kept", install_.filePath("plugin/lang/lang_1042.dat")}));
}

TEST_F(UpdateJsonInfoTest, ResultsForMissingEmptyAndUnreadableLists) {
    struct Case {
        QByteArray body;
        int result;
    };
    // A serial of 0 is valid, while a negative, textual or absent one is not. Cut to 32 bits,
    // 4294967296 would become 0 and 18446744073709551615 would become -1, both plausible versions.
    // 2147483647 still fits, so that manifest is read normally even though its entry does not
    // apply to version 4.
    const std::vector<Case> cases = {
        {R"({"Serial":0})", 1},
        {R"({"Serial":1,"List":[]})", 2},
        {"not json", -1},
        {"[]", -1},
        {R"({"Serial":1,"List":{}})", -1},
        {R"({"Serial":1,"List":["entry"]})", -1},
        {Manifest({Entry("a", "b", R"(,"Must":"yes")")}), -1},
        // Every archive needs its hash, and the manifest its serial.
        {Manifest({Entry("a", "b", R"(,"Sha256":"abc")")}), -1},
        {Manifest({Entry("a", "b", R"(,"Sha256":"")")}), -1},
        {Manifest({Entry("a", "b", R"(,"Sha256":null)")}), -1},
        {R"({"List":[]})", -1},
        {R"({"Serial":-1,"List":[]})", -1},
        {R"({"Serial":"7","List":[]})", -1},
        {R"({"Serial":1,"FullSha256":"xyz","List":[]})", -1},
        // Versions beyond int are refused, not wrapped into small ones.
        {Manifest({Entry("a", "b", R"(,"RequiredVer":4294967296)")}), -1},
        {Manifest({Entry("a", "b", R"(,"RequiredVer":18446744073709551615)")}), -1},
        {Manifest({Entry("a", "b", R"(,"RequiredVer":-2147483649)")}), -1},
        {Manifest({Entry("a", "b", R"(,"RequiredVer":2147483647)")}), 0},
    };
    for (const Case& c : cases) {
        TUpdateJsonInfo info("u");
        QStringList targets;
        EXPECT_EQ(Read(c.body, info, targets), c.result) << c.body.toStdString();
        // The message is filled exactly when the result is -1; a missing or empty list is no
        // error.
        EXPECT_EQ(info.ErrorMessage.isEmpty(), c.result != -1) << c.body.toStdString();
    }
}

TEST_F(UpdateJsonInfoTest, RefusesTheWholeManifestWhenAnyNameWouldLeaveItsFolder) {
    for (const char* extra :
         {R"(,"UnzipPath":"..")", R"(,"UnzipPath":"plugin/../../etc")", R"(,"UnzipPath":"/etc")",
          R"(,"UnzipPath":"C:\\Windows")", R"(,"UnzipPath":"\\\\server\\share")"}) {
        TUpdateJsonInfo info("u");
        QStringList targets;
        // The first entry alone would be selected, so the empty lists below show that nothing of a
        // refused manifest is handed over.
        const QByteArray body =
            Manifest({Entry("fine", "missing.bin", R"(,"Must":true)"), Entry("bad", "x", extra)});
        EXPECT_EQ(Read(body, info, targets), -1) << extra;
        EXPECT_TRUE(info.Entries.empty()) << extra;
        EXPECT_TRUE(targets.isEmpty()) << extra;
    }
    // "a/./b.zip" would stay inside the folder but is refused all the same.
    for (const char* zip : {"../a.zip", "/tmp/a.zip", "a/./b.zip", "", "a\nb.zip"}) {
        TUpdateJsonInfo info("u");
        QStringList targets;
        // The line break is written as a JSON escape, since a raw one would make the JSON itself
        // invalid and the name would never be judged.
        const QByteArray body =
            Manifest({QStringLiteral(R"({"Name":"a","ZipName":"%1","UnzipName":"b","Sha256":"%2"})")
                          .arg(QString::fromUtf8(zip).replace("\n", "\\n"), Hash)
                          .toUtf8()});
        EXPECT_EQ(Read(body, info, targets), -1) << zip;
    }
}

TEST_F(UpdateJsonInfoTest, ReadsUtf8NamesAndHashes) {
    TUpdateJsonInfo info("u");
    QStringList targets;
    // Upper-case digits are accepted and come back in lower case.
    const QByteArray hash(64, 'A');
    // The one argument fills both hash places. The unknown member "Future" must be skipped, so
    // that later manifests can carry more.
    const QByteArray body =
        QStringLiteral(
            R"({"Serial":12,"FullSha256":"%1","List":[{"Name":"언어","ZipName":"언어 파일.zip",)"
            R"("UnzipName":"말.dat","Must":true,"Sha256":"%1","Future":{"ignored":1}}]})")
            .arg(QString::fromLatin1(hash))
            .toUtf8();
    ASSERT_EQ(Read(body, info, targets), 0);
    EXPECT_EQ(info.Head.Serial, 12);
    EXPECT_EQ(info.Head.FullSha256, QString(64, 'a'));
    // Selected because the file is missing from the install folder and Must is set.
    ASSERT_EQ(info.Entries.size(), 1u);
    EXPECT_EQ(info.Entries[0].ZipName, QStringLiteral("언어 파일.zip"));
    EXPECT_EQ(info.Entries[0].Sha256, QString(64, 'a'));
    EXPECT_EQ(targets, QStringList({install_.filePath("말.dat")}));
}

}  // namespace
