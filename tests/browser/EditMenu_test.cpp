// The page's edit menu reads its texts from the language table, as the main window's menus do,
// also when the table is read after the menu was made.

#include "EditMenu.h"

#include "uPlugin_lang.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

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
    TEditMenu menu;
    EXPECT_EQ(Texts(menu), (QStringList{"실행 취소", "다시 실행", "잘라내기", "복사", "붙여넣기",
                                        "삭제", "전체 선택"}));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("lang_1033.dat"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(
        "IDS_STRING_1370=Undo\r\nIDS_STRING_1371=Redo\r\nIDS_STRING_1372=Cut\r\n"
        "IDS_STRING_1373=Copy\r\nIDS_STRING_1374=Paste\r\nIDS_STRING_1375=Delete\r\n"
        "IDS_STRING_1376=Select all\r\n");
    out.close();
    SetPluginLangFile(file);
    menu.Prepare(nullptr, {});
    EXPECT_EQ(Texts(menu),
              (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select all"}));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
