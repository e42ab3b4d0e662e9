// Qt's own texts follow the desktop's language: a box shown on a Korean desktop offers 확인 and
// 취소; a locale without Qt texts keeps Qt's English ones.

#include "uQtTranslations.h"

#include "uCommon_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The texts of the buttons of the box the program shows, which the user then cancels.
QStringList ButtonsOfAShownBox() {
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            texts << button->text().remove(QLatin1Char('&'));
        }
        box->reject();
    });
    TCommonClass::ShowMessageBox(QStringLiteral("본문"), QStringLiteral("제목"), MB_OKCANCEL);
    texts.sort();
    return texts;
}

TEST(QtTranslations, TheBoxesStandardButtonsReadInTheDesktopsLanguage) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("NEMRIX_MESSAGE_BOX_LOG");  // the box shows
    int argc = 1;
    char name[] = "uQtTranslations_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    QLocale::setDefault(QLocale(QLocale::Swahili, QLocale::Kenya));
    InstallQtTranslations();
    EXPECT_EQ(ButtonsOfAShownBox(), (QStringList{"Cancel", "OK"}));

    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    InstallQtTranslations();
    EXPECT_EQ(ButtonsOfAShownBox(), (QStringList{"취소", "확인"}));
}

}  // namespace
