/*
 * Feeds JSON service files to TServiceJsonInfo::GetJsonInfo and checks its return code, its
 * counters and the global path, URL, setting and plug-in records it writes. The fixture empties
 * those globals before a test and gives the reader two callbacks: one records the message box, the
 * other says whether the skip keys are held. Tests start from CompleteFile(), change or remove a
 * section, and pass the result through Bytes(). In the returns checked here, 0 is a finished read,
 * 1 a missing required section and 11 a closed service; unreadable content raises
 * std::runtime_error instead.
 */
#include "uServiceJsonInfo.h"

#include "ServiceInfoFixture.h"
#include "uProductInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The records are process-wide globals, so values left by one test could satisfy the checks of the
// next; SetUp empties them for that reason.
struct ReaderFixture : ::testing::Test {
    void SetUp() override {
        ProductPathInfo = {};
        ProductUrlInfo = {};
        ProductSetting = {};
        PluginP2PFileGWInfo = {};
        PluginRovintaInfo = {};
    }
    // The box callback captures the fixture, so a reader must not outlive the test that made it.
    // keysHeld is copied into its own callback and stays fixed for that reader.
    TServiceJsonInfo Reader(bool keysHeld = false) {
        return TServiceJsonInfo(
            QStringLiteral("http://h/nemrix.json"),
            [this](const QString& caption, const QString& text) {
                ++boxes;
                boxCaption = caption;
                boxText = text;
            },
            [keysHeld] { return keysHeld; });
    }
    int boxes = 0;
    QString boxCaption, boxText;
};

TEST_F(ReaderFixture, CompleteFileFillsCountersRecordsAndManifest) {
    auto reader = Reader();
    ASSERT_EQ(reader.GetJsonInfo(Bytes(CompleteFile())), 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(reader.InstallVer, 5);
    EXPECT_EQ(reader.CurrentCount, 12);
    EXPECT_EQ(reader.MustCount, 3);
    // The closing slash: appended when missing, kept when present, an empty text becomes "/".
    EXPECT_EQ(ProductPathInfo.Update, "http://h/update/");
    EXPECT_EQ(ProductPathInfo.Skin, "http://h/skin/");
    EXPECT_EQ(ProductPathInfo.Etc, "/");
    EXPECT_EQ(ProductSetting.CheckLogout, "Y");
    EXPECT_EQ(ProductUrlInfo.Homepage, "http://h/home");
    // Homepage and HomepageUrl differ just by the closing slash, so mixing them up in the reader
    // shows here.
    EXPECT_EQ(ProductUrlInfo.HomepageUrl, "http://h/home/");
    EXPECT_EQ(ProductUrlInfo.ServiceRoot, "http://h/svc/");
    EXPECT_EQ(ProductUrlInfo.ServiceRootUrl, "http://h/svc/");
    EXPECT_EQ(ProductUrlInfo.NemrixRootUrl, "http://h/app/");
    EXPECT_EQ(ProductUrlInfo.ResourceRootUrl, "http://h/res/");
    EXPECT_EQ(PluginP2PFileGWInfo.ServerIP, "10.0.0.9");
    EXPECT_EQ(PluginP2PFileGWInfo.ServerPort, 55800);
    EXPECT_EQ(PluginRovintaInfo.MainServerPort, 7001);
    EXPECT_EQ(PluginRovintaInfo.RelayServerPort, 7002);
    // Both sides are compared as parsed objects, so spacing and key order in the kept text do not
    // matter.
    EXPECT_EQ(QJsonDocument::fromJson(reader.UpdateFromMainText.toUtf8()).object(),
              CompleteFile().value("UpdateFromMain").toObject());
}

TEST_F(ReaderFixture, MissingRequiredSectionGivesOneAndKeepsThePreviousRead) {
    for (const char* section : {"Service", "Update", "PathInfo", "Setting", "UrlInfo"}) {
        SCOPED_TRACE(section);
        auto reader = Reader();
        ASSERT_EQ(reader.GetJsonInfo(Bytes(CompleteFile())), 0);
        QJsonObject changed = CompleteFile();
        changed["Update"] = QJsonObject{{"InstallVer", 9}, {"CurrentCount", 99}, {"MustCount", 9}};
        changed["PathInfo"] = QJsonObject{{"Update", "http://other/"}};
        // The removal comes after the changes: in the passes for "Update" and "PathInfo" the other
        // order would put the section back.
        changed.remove(QLatin1String(section));
        EXPECT_EQ(reader.GetJsonInfo(Bytes(changed)), 1);
        EXPECT_EQ(reader.CurrentCount, 12);
        EXPECT_EQ(ProductPathInfo.Update, "http://h/update/");
    }
}

TEST_F(ReaderFixture, ClosedServiceAsksForTheBoxWithItsCommentsOrTheFixedText) {
    struct Case {
        const char* comments;
        QString expected;
    };
    // Empty comments select the fixed text. The second case mixes Korean, a dash, an umlaut and a
    // check mark, so a wrong decoding of the UTF-8 bytes shows in the box text.
    const Case cases[] = {
        {"", QStringLiteral("서비스 점검으로 인해 서비스가 잠시 중단됩니다.")},
        {"점검 중: 10시까지 — ü ✓", QStringLiteral("점검 중: 10시까지 — ü ✓")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comments);
        // The counter belongs to the fixture and both cases share it; without the reset the second
        // case would see 2.
        boxes = 0;
        QJsonObject file = CompleteFile();
        file["Service"] = QJsonObject{{"State", "N"}, {"Comments", c.comments}};
        auto reader = Reader();
        EXPECT_EQ(reader.GetJsonInfo(Bytes(file)), 11);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(boxCaption, QStringLiteral("제플로 메신저"));
        EXPECT_EQ(boxText, c.expected);
        // The file still holds the count 12, so 0 shows that a closed service ends the read before
        // the counters are taken.
        EXPECT_EQ(reader.CurrentCount, 0);
    }
}

TEST_F(ReaderFixture, ShiftAndControlHeldSkipTheServiceState) {
    QJsonObject file = CompleteFile();
    // State "N" alone gives 11 and a box, as the test above shows; with the keys held the same
    // state has to read through to the end.
    file["Service"] = QJsonObject{{"State", "N"}};
    auto reader = Reader(true);
    EXPECT_EQ(reader.GetJsonInfo(Bytes(file)), 0);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(reader.CurrentCount, 12);
    EXPECT_EQ(ProductUrlInfo.FileRootUrl, "http://h/file/");
}

TEST_F(ReaderFixture, MissingManifestStillReads) {
    QJsonObject file = CompleteFile();
    // Unlike the five required sections, the manifest may be absent: the read still gives 0 and
    // the text stays empty.
    file.remove("UpdateFromMain");
    auto reader = Reader();
    EXPECT_EQ(reader.GetJsonInfo(Bytes(file)), 0);
    EXPECT_TRUE(reader.UpdateFromMainText.isEmpty());
}

TEST_F(ReaderFixture, UnreadableContentRaisesANamedErrorAndKeepsEarlierSections) {
    struct Case {
        const char* name;
        QByteArray content;
        const char* message;  // part of the error text
    };
    QJsonObject noRovinta = CompleteFile();
    noRovinta.remove("Plugin_Rovinta");
    QJsonObject hugeCount = CompleteFile();
    // 1e12 is a whole number but lies beyond 2147483647, the largest signed 32-bit value, so the
    // reader has to refuse it instead of cutting it down.
    hugeCount["Update"] = QJsonObject{{"InstallVer", 5}, {"CurrentCount", 1e12}};
    QJsonObject fraction = CompleteFile();
    // 5.5 must raise an error and not be rounded to 5 or 6.
    fraction["Update"] = QJsonObject{{"InstallVer", 5.5}};
    QJsonObject objectAsText = CompleteFile();
    objectAsText["Setting"] = QJsonObject{{"CheckLogout", QJsonObject{}}};
    QJsonObject sectionNotObject = CompleteFile();
    sectionNotObject["UrlInfo"] = 7;
    const Case cases[] = {
        {"html error page", "<html><body>404 Not Found</body></html>", "not JSON"},
        {"array", "[1,2]", "not a JSON object"},
        {"empty", "", "not JSON"},
        {"missing plug-in section", Bytes(noRovinta), "Plugin_Rovinta"},
        {"count beyond 32 bits", Bytes(hugeCount), "Update.CurrentCount"},
        {"fraction", Bytes(fraction), "Update.InstallVer"},
        {"object where a text belongs", Bytes(objectAsText), "Setting.CheckLogout"},
        {"section not an object", Bytes(sectionNotObject), "UrlInfo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = Reader();
        // The text of the error matters as well as its type, hence the explicit catch. For a bad
        // value the text has to name section and key, such as "Update.CurrentCount", so that the
        // faulty entry can be found.
        try {
            reader.GetJsonInfo(c.content);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // The sections before the missing plug-in section were written.
    auto reader = Reader();
    // A missing required section returns 1 and writes nothing, whereas this missing plug-in
    // section throws partway. The reader is new, so its 12 can come only from the read that threw.
    EXPECT_THROW(reader.GetJsonInfo(Bytes(noRovinta)), std::runtime_error);
    EXPECT_EQ(reader.CurrentCount, 12);
    EXPECT_EQ(PluginP2PFileGWInfo.ServerPort, 55800);
}

TEST_F(ReaderFixture, NumbersGivenAsTextsAreRead) {
    QJsonObject file = CompleteFile();
    // Blanks around a number are dropped, so " 13 " reads as 13. MustCount is left out of this
    // section and therefore reads as 0.
    file["Update"] = QJsonObject{{"InstallVer", "6"}, {"CurrentCount", " 13 "}};
    // The opposite direction: a number where a text belongs is taken as its digits, 1 becoming
    // "1".
    file["Setting"] = QJsonObject{{"CheckLogout", 1}};
    auto reader = Reader();
    ASSERT_EQ(reader.GetJsonInfo(Bytes(file)), 0);
    EXPECT_EQ(reader.InstallVer, 6);
    EXPECT_EQ(reader.CurrentCount, 13);
    EXPECT_EQ(reader.MustCount, 0);
    EXPECT_EQ(ProductSetting.CheckLogout, "1");
}

}  // namespace
