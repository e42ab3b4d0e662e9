// The about window on a real display: its version line and the states of its update label,
// driven by stand-in answers of the server.

#include "uAboutFrm.h"

#include "WindowTestSupport.h"
#include "uRegInfo.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Plays the server's side for the window and records what the window does with the answers. The
// callbacks keep a pointer to this object, so it must outlive the window.
struct Answers {
    int code = 0;
    QString server;
    int versionRequests = 0;
    QList<std::pair<bool, bool>> offers;
    // Differs from the tags the tests expect, so a callback that was never called cannot pass for
    // one that sent 0.
    int mainTag = -100;
    int asks = 0;

    TFrmAbout::TChecks Checks() {
        return {[this](std::function<void(int)> done) { done(code); },
                [this](std::function<void(QString)> done) {
                    ++versionRequests;
                    done(server);
                },
                [this](bool on, bool web) {
                    offers << std::pair{on, web};
                },
                [this](int tag) { mainTag = tag; }, [this] { ++asks; }};
    }
};

void StoreWebVersion(const QString& version) {
    QString stored;
    // Called for its side effect of storing the version; the value it hands back is not needed.
    // The web update test then finds 1.5 in the label.
    TRegInfo::GetWebVersion(version, stored);
}

// Opens the window, waits for its check, clicks its update label, closes it.
void RunAbout(Answers& answers, const QString& picture) {
    // The pointer becomes null when the window is destroyed, which is how the end of this function
    // sees that closing also frees it.
    QPointer<TFrmAbout> about = new TFrmAbout(nullptr, answers.Checks());
    about->ShowForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return about->isVisible(); }, 3000));
    QTest::mouseClick(about->Lbl_CheckUpdate, Qt::LeftButton);  // before the check: nothing
    EXPECT_EQ(answers.asks, 0);
    // The label keeps its "checking" text until the outcome is known, so any other text marks the
    // end of the check.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return about->Lbl_CheckUpdate->text() != QStringLiteral("업데이트 확인 중"); },
        5000));
    QTest::qWait(200);
    EXPECT_TRUE(windowtest::Grab(*about).save(windowtest::ScreenshotPath(picture)));
    // The second click comes after the outcome. It raises asks only when an update is on offer,
    // which the callers verify.
    QTest::mouseClick(about->Lbl_CheckUpdate, Qt::LeftButton);
    about->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 5000));
}

TEST(AboutWindow, TheUpdateLabelShowsEachOutcomeOfItsCheck) {
    Answers latest;
    latest.server = "1.0";
    RunAbout(latest, "client/about-latest");
    // Code 0 with no new web version still reports once, with both flags false.
    EXPECT_EQ(latest.offers, (QList<std::pair<bool, bool>>{{false, false}}));
    EXPECT_EQ(latest.mainTag, 0);
    EXPECT_EQ(latest.asks, 0);

    Answers optional;
    optional.code = 1;
    RunAbout(optional, "client/about-update");
    EXPECT_EQ(optional.offers, (QList<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(optional.asks, 1);

    Answers failed;
    failed.code = -1;
    RunAbout(failed, "client/about-failed");
    // A failed check reports no offer at all, unlike the latest version, which reports one with
    // both flags false.
    EXPECT_TRUE(failed.offers.isEmpty());
    EXPECT_EQ(failed.asks, 0);

    Answers full;
    full.code = 3;
    RunAbout(full, "client/about-full");
    // Code 3 already settles the outcome, so the web version is not requested.
    EXPECT_EQ(full.versionRequests, 0);
    EXPECT_EQ(full.mainTag, 3);
    EXPECT_EQ(full.offers, (QList<std::pair<bool, bool>>{{true, false}}));
}

TEST(AboutWindow, AChangedWebVersionOffersTheWebUpdate) {
    StoreWebVersion("1.5");
    // Both a program that is up to date (0) and a failed check (-1) go on to compare web versions.
    // Stored 1.5 against 1.6 from the server gives tag 4 and an offer with the web flag set.
    for (const int code : {0, -1}) {
        Answers answers;
        answers.code = code;
        answers.server = "1.6";
        QPointer<TFrmAbout> about = new TFrmAbout(nullptr, answers.Checks());
        EXPECT_TRUE(about->LblVersion->text().endsWith(QStringLiteral(" (서버 : 1.5)")))
            << about->LblVersion->text().toStdString();
        // The window is never shown here; constructing it is enough to start the check.
        ASSERT_TRUE(QTest::qWaitFor([&] { return about->UpdateOffered(); }, 5000)) << code;
        EXPECT_EQ(about->UpdateTag(), 4);
        EXPECT_EQ(answers.mainTag, 4);
        EXPECT_EQ(answers.offers, (QList<std::pair<bool, bool>>{{true, true}}));
        delete about;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::XvfbTestMain(argc, argv, [] { windowtest::UsePrivateSettings(); });
}
