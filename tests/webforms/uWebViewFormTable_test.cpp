// The web-view window classes' table: how a popup's options are completed from its class.
#include "uWebViewFormTable.h"

#include <QSize>

#include <gtest/gtest.h>

namespace {

// Minimum sizes of zero stand for a name that gives none.
WindowOptions Named(int width, int height, int minWidth = 0, int minHeight = 0) {
    WindowOptions o;
    o.Width = width;
    o.Height = height;
    o.MinWidth = minWidth;
    o.MinHeight = minHeight;
    return o;
}

TEST(WebViewFormTable, BorderButtonsAndKeyPreviewComeFromTheClass) {
    struct Case {
        const char* className;
        bool sizeable, minimize, maximize, keyPreview;
    };
    const Case cases[] = {
        {"TFrmChat", true, true, true, true},
        {"TFrmSelectedUser", false, true, false, true},  // fixed, system menu and minimise
        {"TFrmChangePwd", false, false, false, true},    // fixed, system menu only
        {"TFrmPdfConvert", false, true, false, true},    // the one fixed service window
        {"TFrmViewContents", true, true, true, true},    // shared by two kinds
        {"TFrmPostit", true, false, false, false},       // no buttons, Escape stays with the page
    };
    for (const Case& c : cases) {
        const TWebViewFormClass* row = FindWebViewFormClass(c.className);
        // Stops the test before row is dereferenced; an unknown class gives a null pointer.
        ASSERT_NE(row, nullptr) << c.className;
        const WindowOptions o = WebViewFormOptions(*row, Named(300, 200));
        EXPECT_EQ(o.Sizeable, c.sizeable) << c.className;
        // Sizeable and FixedSize are separate options that have to come out as opposites; Named()
        // sets neither.
        EXPECT_EQ(o.FixedSize, !c.sizeable) << c.className;
        EXPECT_EQ(o.ShowMinimize, c.minimize) << c.className;
        EXPECT_EQ(o.ShowMaximize, c.maximize) << c.className;
        EXPECT_EQ(o.KeyPreview, c.keyPreview) << c.className;
    }
}

TEST(WebViewFormTable, TheNamesSizeWinsAndTheDesignedOneFillsIn) {
    const TWebViewFormClass& memo = *FindWebViewFormClass("TFrmWriteMemo");
    // Both sizes are given and positive, so they replace the class's own 484 x 428 and 300 x 250.
    WindowOptions o = WebViewFormOptions(memo, Named(600, 500, 320, 260));
    EXPECT_EQ(QSize(o.Width, o.Height), QSize(600, 500));
    EXPECT_EQ(QSize(o.MinWidth, o.MinHeight), QSize(320, 260));
    // One unusable dimension discards both: 0 x 500 gives 484 x 428, not 484 x 500. The minimum
    // falls back as well, since Named() leaves it at zero here.
    for (const WindowOptions& unreadable : {Named(0, 500), Named(600, -1), Named(0, 0)}) {
        // Built again from the row and the name's options each round, so nothing carries over from
        // the previous case.
        o = WebViewFormOptions(memo, unreadable);
        EXPECT_EQ(QSize(o.Width, o.Height), QSize(484, 428));
        EXPECT_EQ(QSize(o.MinWidth, o.MinHeight), QSize(300, 250));
    }
    EXPECT_EQ(FindWebViewFormClass("TFrmCheckUpdate"), nullptr);  // not a web-view class
    // Class names are matched with case.
    EXPECT_EQ(FindWebViewFormClass("tfrmchat"), nullptr);
}

TEST(WebViewFormTable, DefaultCaptions) {
    struct Case {
        const char* className;
        // There are three outcomes, not two: a text, an empty text that the class does set, and no
        // value where it sets nothing. An empty QString and nullopt compare unequal, so the table
        // tells the last two apart.
        std::optional<QString> caption;
    };
    const Case cases[] = {
        {"TFrmWriteMemo", QStringLiteral("메모작성")},  // language text, built-in default
        {"TFrmViewPoll", QStringLiteral("설문보기")},
        {"TFrmShortcutKey", QStringLiteral("단축키 안내")},
        {"TFrmContextMenu", QStringLiteral("메뉴활성")},  // designed
        {"TFrmIppbxStatus", QStringLiteral("IPPBX 상태")},
        {"TFrmAlarm", QString()},  // set empty
        {"TFrmViewContents", QString()},
        {"TFrmChat", std::nullopt},  // sets none
        {"TFrmPostit", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultFormCaption(*FindWebViewFormClass(c.className)), c.caption) << c.className;
    }
}

}  // namespace
