// A table-driven popup window as the settings see it: the values an older version kept under
// the kind's class name move to the kind's name when the window is built and placed.
#include "uFrmWebView.h"

#include <Registry.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "uFormPlacement.h"

namespace {

namespace reg = platform::registry;

// Opens the key afresh on each call, so the values written before the window is built go through
// other handles than the reads after it.
reg::Key FormKey() {
    return *reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\Form", true);
}

TEST(WebViewWindow, OlderValuesUnderTheKindsClassNameAreMoved) {
    const QByteArray position = EncodeFormPosition({50, 40, 350, 540});
    // A value name is a prefix, a middle name and DirectName, joined by underscores. These seeds
    // carry TFrmChat in the middle, where FormKeyName puts chat, so the window has to look under
    // its class name to find them.
    FormKey().writeBinary("PST_TFrmChat_chat:5",
                          std::vector<std::uint8_t>(position.begin(), position.end()));
    FormKey().writeDword("SOT_TFrmChat_chat:5", 1);
    FormKey().writeDword("TSP_TFrmChat_chat:5", 120);

    WindowOptions options;
    options.FormKeyName = QStringLiteral("chat");
    options.DirectName = QStringLiteral("chat:5");
    options.WindowKind = 10;
    options.Width = 384;
    options.Height = 562;
    options.KeepPosition = true;
    options.ShowStayOnTopButton = true;
    options.ShowTransparencyGrip = true;
    TFrmWebView chat(QStringLiteral("TFrmChat"), options, nullptr);
    EXPECT_EQ(chat.FormClassName(), "TFrmChat");
    EXPECT_TRUE(chat.StayOnTop());
    EXPECT_EQ(chat.Transparency(), 120);
    chat.DoShowFormStart(true);
    EXPECT_TRUE(chat.PositionRestored());
    // The stored position holds edges, not a size: 350 - 50 = 300 wide and 540 - 40 = 500 high,
    // which wins over the 384 x 562 in the options.
    EXPECT_EQ(chat.geometry(), QRect(50, 40, 300, 500));

    reg::Key key = FormKey();
    for (const char* older :
         {"PST_TFrmChat_chat:5", "SOT_TFrmChat_chat:5", "TSP_TFrmChat_chat:5"}) {
        EXPECT_FALSE(key.valueExists(older)) << older;
    }
    EXPECT_EQ(key.readDword("SOT_chat_chat:5"), 1u);
    EXPECT_EQ(key.readDword("TSP_chat_chat:5"), 120u);
    EXPECT_TRUE(key.valueExists("PST_chat_chat:5"));
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir hives;
    const QByteArray root = hives.path().toUtf8();
    // Set before the application exists, because Qt picks its platform plugin when QApplication is
    // constructed. setenv copies the strings, so the temporaries may die at once.
    setenv("NEMRIX_HKCU_PATH", root + "/HKCU.db", 1);
    setenv("NEMRIX_HKLM_PATH", root + "/HKLM.db", 1);
    setenv("HOME", root, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
