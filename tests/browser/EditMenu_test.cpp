// The page's edit menu reads its texts from the language table, as the main window's menus do,
// also when the table is read after the menu was made.

#include "EditMenu.h"

#include "LanguageFile.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* item : menu.actions()) {
        if (!item->isSeparator()) {
            texts << item->text();
        }
    }
    return texts;
}

TEST(EditMenu, ItsTextsComeFromTheLanguageTable) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "EditMenu_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    TEditMenu menu;
    EXPECT_EQ(Texts(menu), (QStringList{"실행 취소", "다시 실행", "잘라내기", "복사", "붙여넣기",
                                        "삭제", "전체 선택"}));

    QTemporaryDir folder;
    ASSERT_TRUE(LoadLanguageFile(folder,
                                 "IDS_STRING_1370=Undo\r\nIDS_STRING_1371=Redo\r\n"
                                 "IDS_STRING_1372=Cut\r\nIDS_STRING_1373=Copy\r\n"
                                 "IDS_STRING_1374=Paste\r\nIDS_STRING_1375=Delete\r\n"
                                 "IDS_STRING_1376=Select all\r\n"));
    menu.Prepare(nullptr, {});
    EXPECT_EQ(Texts(menu),
              (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select all"}));
}

}  // namespace
