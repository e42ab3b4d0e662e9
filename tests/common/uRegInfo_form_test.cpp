/*
 * Checks where a window opens and what is remembered about it. The first tests take PlaceForm and
 * the position record on their own, with made-up work areas and no window. The others go through
 * TRegInfo, which keeps position, stay-on-top, transparency and colour as values below
 * Software\Zephlor\Form, named by a prefix, the form's name and for some forms an id. They use
 * real widgets and so need the QApplication that RegInfoFormTest creates once for its tests. The
 * last test covers data stored under keys named from outside.
 */
#include <Registry.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <memory>

#include "settings_fixture.h"
#include "uFormPlacement.h"
#include "uRegInfo.h"

namespace {

namespace reg = platform::registry;

reg::Key formKey() {
    return *reg::Key::open(reg::Root::CurrentUser, "Software\\Zephlor\\Form", true);
}

// The registry takes a vector of bytes while the encoder returns a QByteArray, so the record is
// copied across.
std::vector<std::uint8_t> positionBytes(const TStoredPosition& position) {
    const QByteArray bytes = EncodeFormPosition(position);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(FormPlacementTest, StoredRectangleAppliesOnlyWhenWhollyOnOneWorkArea) {
    // Two work areas side by side: the left one ends where the right one begins, at x = 1920.
    const QRect left(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 984);
    const QList<QRect> both = {left, right};
    struct Case {
        const char* name;
        std::optional<TStoredPosition> stored;
        int zoom;
        QList<QRect> areas;
        bool found;
        bool maximized;
        QRect geometry;
    };
    // The fallback is the default size of 400 x 300 centred on the area passed as the fourth
    // argument: x = 1920 + 440 = 2360 and y = 342.
    const QRect centredOnRight(1920 + (1280 - 400) / 2, (984 - 300) / 2, 400, 300);
    // A stored position holds left, top, right and bottom, so {100, 100, 900, 700} becomes 800 x
    // 600. In the zoomed case the right edge 1300 counts as 1300 * 1.5 = 1950, past 1920; scaling
    // the width alone would end at 1600 and still fit. A maximised record counts as found, yet
    // gets the centred rectangle as its geometry.
    const Case cases[] = {
        {"inside", TStoredPosition{100, 100, 900, 700}, 100, both, true, false,
         QRect(100, 100, 800, 600)},
        {"edges touching", TStoredPosition{0, 0, 1920, 1040}, 100, both, true, false, left},
        {"on the second monitor", TStoredPosition{2000, 50, 2400, 350}, 100, both, true, false,
         QRect(2000, 50, 400, 300)},
        {"monitor removed",
         TStoredPosition{2000, 50, 2400, 350},
         100,
         {left},
         false,
         false,
         centredOnRight},
        {"spans two monitors", TStoredPosition{1800, 100, 2000, 300}, 100, both, false, false,
         centredOnRight},
        {"zoomed right edge leaves",
         TStoredPosition{700, 100, 1300, 500},
         150,
         {left},
         false,
         false,
         centredOnRight},
        {"same rectangle unzoomed",
         TStoredPosition{700, 100, 1300, 500},
         100,
         {left},
         true,
         false,
         QRect(700, 100, 600, 400)},
        {"maximised", TStoredPosition::Maximized(), 100, both, true, true, centredOnRight},
        {"nothing stored", std::nullopt, 100, both, false, false, centredOnRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fallback area is passed separately from the list, so a centred result can lie on the
        // right area even where a case lists just the left one.
        const TFormPlacement placement = PlaceForm(c.stored, c.zoom, c.areas, right, 400, 300);
        EXPECT_EQ(placement.Found, c.found);
        EXPECT_EQ(placement.Maximized, c.maximized);
        EXPECT_EQ(placement.Geometry, c.geometry);
    }
}

TEST(FormPlacementTest, PositionRecordIsSixteenLittleEndianBytes) {
    const QByteArray bytes = EncodeFormPosition(TStoredPosition::Maximized());
    // The mark for a maximised window is left and top of -1 with right and bottom of 0: eight ff
    // bytes, then eight zero bytes.
    EXPECT_EQ(bytes, QByteArray::fromHex("ffffffffffffffff0000000000000000"));
    // The length must be exactly 16; a byte less or more gives no position at all.
    EXPECT_FALSE(DecodeFormPosition(bytes.left(15)));
    EXPECT_FALSE(DecodeFormPosition(bytes + '\0'));
    EXPECT_TRUE(DecodeFormPosition(bytes)->IsMaximized());
}

class RegInfoFormTest : public SettingsTest {
protected:
    static void SetUpTestSuite() {
        // Must be set before the QApplication is built, since that is when Qt picks its platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static and outlast this method.
        static int argc = 1;
        static char name[] = "form-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application here and not during static destruction at program exit.
    static void TearDownTestSuite() { app_.reset(); }
    static std::unique_ptr<QApplication> app_;
};
std::unique_ptr<QApplication> RegInfoFormTest::app_;

TEST_F(RegInfoFormTest, ValueNamesCarryTheIdOnlyForChatAndPostit) {
    QWidget form;
    struct Case {
        const char* name;
        const char* id;
        const char* value;
    };
    // The id is appended for chat and postit and ignored for app-main. An empty id also drops the
    // underscore, giving "TSP_chat".
    const Case cases[] = {{"chat", "7", "TSP_chat_7"},
                          {"chat", "", "TSP_chat"},
                          {"postit", "9", "TSP_postit_9"},
                          {"app-main", "7", "TSP_app-main"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TRegInfo::SetFormTransparent(&form, QString::fromLatin1(c.name), 120,
                                     QString::fromLatin1(c.id));
        EXPECT_EQ(formKey().readDword(c.value), 120u);
        formKey().deleteValue(c.value);
    }
}

TEST_F(RegInfoFormTest, TransparencyStaysWithinTheSliderRange) {
    QWidget form;
    const QString name = QStringLiteral("memo");
    // Nothing is stored yet, so 200 is the default; it is also the highest level, and the stored
    // 250 and 0xFFFFFFFF read as 200 too.
    EXPECT_EQ(TRegInfo::GetFormTransparent(&form, name, {}), 200);
    formKey().writeDword("TSP_memo", 250);
    EXPECT_EQ(TRegInfo::GetFormTransparent(&form, name, {}), 200);
    formKey().writeDword("TSP_memo", 0xFFFFFFFF);
    EXPECT_EQ(TRegInfo::GetFormTransparent(&form, name, {}), 200);
    // Writing puts both kinds of bad level at 200: -5 is not raised to 0, the nearest end of the
    // range.
    for (int level : {300, -5}) {
        TRegInfo::SetFormTransparent(&form, name, level, {});
        EXPECT_EQ(formKey().readDword("TSP_memo"), 200u) << level;
    }
    // Zero is a valid level and must not be mistaken for a missing value, which would read as 200.
    TRegInfo::SetFormTransparent(&form, name, 0, {});
    EXPECT_EQ(TRegInfo::GetFormTransparent(&form, name, {}), 0);
}

TEST_F(RegInfoFormTest, OlderValuesUnderTheClassNameAreMovedOnce) {
    QWidget form;
    // The older names are built from the widget's class, here QWidget. Reading under "setting"
    // moves the value to the new name and deletes the old one; the record's edges 10, 20, 110 and
    // 220 give a window of 100 x 200.
    formKey().writeBinary("PST_QWidget", positionBytes({10, 20, 110, 220}));
    formKey().writeDword("SOT_QWidget", 1);
    bool found = false;
    int width = 0, height = 0;
    EXPECT_TRUE(TRegInfo::GetFormPosition(&form, QStringLiteral("setting"), {}, 400, 300, found,
                                          width, height));
    EXPECT_TRUE(found);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 100, 200));
    EXPECT_EQ(width, 100);
    EXPECT_FALSE(formKey().valueExists("PST_QWidget"));
    EXPECT_TRUE(TRegInfo::GetFormStayOnTop(&form, QStringLiteral("setting"), {}));
    EXPECT_FALSE(formKey().valueExists("SOT_QWidget"));

    // An older record of the wrong size is dropped, not moved.
    formKey().writeBinary("PST_QWidget", {1, 2, 3});
    TRegInfo::GetFormPosition(&form, QStringLiteral("setting"), {}, 400, 300, found, width, height);
    EXPECT_FALSE(formKey().valueExists("PST_QWidget"));
    // The record moved earlier is still in place, so the bad one did not overwrite it.
    EXPECT_EQ(formKey().readBinary("PST_setting"), positionBytes({10, 20, 110, 220}));
}

TEST_F(RegInfoFormTest, PositionRoundTripAndOffScreenRecords) {
    QWidget form;
    // Starts as true so that the check shows the call sets it to false when nothing is stored.
    bool found = true;
    int width = 0, height = 0;
    const QString name = QStringLiteral("note");
    // The return value tells whether a record exists, and found tells whether its rectangle was
    // used. Here both are false and the window gets the default size.
    EXPECT_FALSE(TRegInfo::GetFormPosition(&form, name, {}, 400, 300, found, width, height));
    EXPECT_FALSE(found);
    EXPECT_EQ(form.size(), QSize(400, 300));

    form.setGeometry(30, 40, 200, 100);
    TRegInfo::SetFormPosition(&form, name, {});
    // Reads the size straight from the record without touching a window.
    EXPECT_TRUE(TRegInfo::GetFormPositionOnlyReg(name, {}, found, width, height));
    EXPECT_TRUE(found);
    EXPECT_EQ(QSize(width, height), QSize(200, 100));

    // A record reaching past the screen's right edge is not applied.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    formKey().writeBinary("PST_note",
                          positionBytes({area.right() - 100, 40, area.right() + 100, 140}));
    // The record exists, so the call returns true, but its rectangle leaves the screen: found is
    // false and the window is centred at 400 x 300.
    EXPECT_TRUE(TRegInfo::GetFormPosition(&form, name, {}, 400, 300, found, width, height));
    EXPECT_FALSE(found);
    EXPECT_EQ(form.geometry(), QRect(area.left() + (area.width() - 400) / 2,
                                     area.top() + (area.height() - 300) / 2, 400, 300));

    // A maximised record has no usable size, so the registry-only read reports found as false and
    // -1 for width and height. The read with a form reports it as found and maximises the window.
    formKey().writeBinary("PST_note", positionBytes(TStoredPosition::Maximized()));
    EXPECT_TRUE(TRegInfo::GetFormPositionOnlyReg(name, {}, found, width, height));
    EXPECT_FALSE(found);
    EXPECT_EQ(QSize(width, height), QSize(-1, -1));
    EXPECT_TRUE(TRegInfo::GetFormPosition(&form, name, {}, 400, 300, found, width, height));
    EXPECT_TRUE(found);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
}

TEST_F(RegInfoFormTest, ColoursAreKeptForNotesAndTheApplicationOnly) {
    TRegInfo::SetFormColor(QStringLiteral("chat"), QStringLiteral("1"), QStringLiteral("a:b"));
    TRegInfo::SetFormColor(QStringLiteral("postit"), QStringLiteral("3"), QStringLiteral("c:d"));
    TRegInfo::SetAppFormColor(QStringLiteral("e:f"));
    // Three colours were set but two values exist: the one for chat was never written, so its
    // later read gives an empty text.
    EXPECT_EQ(formKey().valueNames().size(), 2u);
    EXPECT_EQ(TRegInfo::GetFormColor(QStringLiteral("postit"), QStringLiteral("3")), u"c:d");
    EXPECT_EQ(TRegInfo::GetFormColor(QStringLiteral("chat"), QStringLiteral("1")), QString());
    EXPECT_EQ(TRegInfo::GetAppFormColor(), u"e:f");
    // Colours lie under the same key as the positions, so clearing the positions removes them as
    // well.
    EXPECT_TRUE(TRegInfo::ClearFormPosition());
    EXPECT_EQ(TRegInfo::GetAppFormColor(), QString());
}

TEST_F(RegInfoFormTest, OutsideDataStaysBelowItsKey) {
    // A nested name is allowed as long as each part is a plain key name.
    const QString key = QStringLiteral("page\\sub");
    EXPECT_TRUE(TRegInfo::SetRegistryExternData(key, QStringLiteral("n"), QStringLiteral("v")));
    EXPECT_TRUE(TRegInfo::ExistRegistryExternData(key, QStringLiteral("n")));
    EXPECT_EQ(TRegInfo::GetRegistryExternData(key, QStringLiteral("n")), u"v");
    EXPECT_TRUE(TRegInfo::DeleteRegistryExternData(key, QStringLiteral("n")));
    EXPECT_FALSE(TRegInfo::ExistRegistryExternData(key, QStringLiteral("n")));

    // Refused are an empty name, ".." at the start or further in, an empty part between two
    // backslashes and a leading backslash. Writing and deleting then return false, and reading
    // gives an empty text.
    for (const char* refused : {"", "..\\User", "a\\..\\..\\User", "a\\\\b", "\\Update"}) {
        SCOPED_TRACE(refused);
        const QString name = QString::fromLatin1(refused);
        EXPECT_FALSE(
            TRegInfo::SetRegistryExternData(name, QStringLiteral("n"), QStringLiteral("v")));
        EXPECT_EQ(TRegInfo::GetRegistryExternData(name, QStringLiteral("n")), QString());
        EXPECT_FALSE(TRegInfo::DeleteRegistryExternData(name, QStringLiteral("n")));
    }
    // Two of the refused names aim at User, so the absence of that key shows that the refusal came
    // before anything was created.
    EXPECT_FALSE(reg::Key::exists(reg::Root::CurrentUser, "Software\\Zephlor\\User"));
}

}  // namespace
