// The user's input over the main browser: Escape, the edit menu and files dragged onto it.

#include "ChromiumInfoFixture.h"
#include "EditMenu.h"
#include "WebView.h"
#include "uBridge.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

TEST_F(ChromiumInfoTest, EscapeHidesTheMainWindowUnlessAFieldHasTheFocus) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login", "<html><body><input id=f><p>text</p></body></html>");
    WebView view(page.get(), &host);
    view.resize(400, 300);
    view.show();
    LoadExpectingCalls("/nemrix/login", 0);
    ASSERT_TRUE(
        WaitFor([&] { return view.focusProxy() && page->url().path() == "/nemrix/login"; }));
    auto pressEscape = [&] {
        QTest::keyClick(view.focusProxy(), Qt::Key_Escape);
        WaitFor([] { return false; }, 500);
    };

    // The field keeps the focus once the view has it.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*page,
                         "document.getElementById('f').focus(); "
                         "document.activeElement.id")
                   .toString() == "f";
    }));
    pressEscape();
    EXPECT_TRUE(calls.calls.isEmpty());

    RunScript(*page, "document.activeElement.blur()");
    QTest::keyClick(view.focusProxy(), Qt::Key_Escape);
    // The key's answer comes back from the renderer: on a busy machine that takes a while.
    ASSERT_TRUE(WaitFor([&] { return !calls.calls.isEmpty(); }));
    EXPECT_THAT(calls.calls, ElementsAre("CloseMainWindow"));

    calls.reactivationPending = true;
    pressEscape();
    EXPECT_THAT(calls.calls, ElementsAre("CloseMainWindow"));
}

TEST_F(ChromiumInfoTest, TheEditMenuOpensOverFieldsOnlyAndActsOnThePage) {
    MyInfo.LoginState = lsLoginCheck;
    server.page("/nemrix/login",
                "<html><body style='margin:0'><input id=f value='some text' "
                "style='position:absolute;left:0;top:0;width:200px;height:40px'>"
                "<p style='position:absolute;top:100px'>plain</p></body></html>");
    WebView view(page.get(), &host);
    view.resize(400, 300);
    view.show();
    LoadExpectingCalls("/nemrix/login", 0);
    ASSERT_TRUE(
        WaitFor([&] { return view.focusProxy() && page->url().path() == "/nemrix/login"; }));
    // The menu answers the renderer's own context-menu request: a while on a busy machine.
    auto rightClickAt = [&](QPoint point, int limitMs) {
        QTest::mouseClick(view.focusProxy(), Qt::RightButton, Qt::NoModifier, point);
        return WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, limitMs);
    };

    EXPECT_FALSE(rightClickAt({50, 110}, 2000));

    ASSERT_TRUE(rightClickAt({50, 20}, 30000));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, static_cast<QMenu*>(host.EditMenu()));
    QStringList enabled;
    for (QAction* item : menu->actions()) {
        if (item->isEnabled() && !item->isSeparator()) {
            enabled << item->text();
        }
    }
    EXPECT_TRUE(enabled.contains("전체 선택")) << enabled.join(", ").toStdString();
    EXPECT_FALSE(enabled.contains("실행 취소"));
    // What the user sees: the page, and the menu over its field.
    view.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/edit-menu-page.png"));
    menu->grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/edit-menu.png"));
    menu->close();
    RunScript(*page, "document.getElementById('f').focus()");
    // The menu's items act on the focused field; on a loaded machine focus lands a moment later.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*page, "document.activeElement && document.activeElement.id").toString() ==
               "f";
    }));
    auto trigger = [&](const QString& text) {
        for (QAction* item : menu->actions()) {
            if (item->text() == text) {
                item->setEnabled(true);
                item->trigger();
            }
        }
    };
    trigger("전체 선택");
    // The engine applies each command later; deleting before the selection stands would
    // delete nothing.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*page,
                         "(f => f.selectionStart == 0 && f.selectionEnd == f.value.length)"
                         "(document.getElementById('f'))")
            .toBool();
    }));
    trigger("삭제");
    EXPECT_TRUE(WaitFor([&] {
        return RunScript(*page, "document.getElementById('f').value").toString().isEmpty();
    }));
}

// Files dragged over the main browser become the user's pick only when dropped there: a drag
// that passes over and leaves picks nothing (and the last pick is gone), however soon it is
// followed by one that drops.
TEST_F(ChromiumInfoTest, AFileDragOverTheMainBrowserIsAPickOnlyWhenDropped) {
    WebView view(page.get(), &host);
    view.resize(400, 300);
    view.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a b.txt")});
    const QPoint point(100, 100);
    auto drag = [&](bool dropped) {
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        if (dropped) {
            QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &drop);
        } else {
            QDragLeaveEvent leave;
            QApplication::sendEvent(&view, &leave);
        }
    };

    MyInfo.DragFileNames = QStringList{"/tmp/picked before.txt"};
    drag(false);
    EXPECT_EQ(MyInfo.DragFileNames, QStringList());

    drag(true);
    EXPECT_EQ(MyInfo.DragFileNames, QStringList{"/tmp/a b.txt"});
}

TEST_F(ChromiumInfoTest, FilesDroppedOnARealPageReachItWithTheirFullPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList files{dir.filePath("a b.txt"), dir.filePath("two.txt")};
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    MyInfo.LoginState = lsLoginCheck;
    ProductUrlInfo.Homepage = server.url("/").toString();
    server.page("/nemrix/login",
                "<html><body style='margin:0'><div id=drop style='width:400px;height:300px'>"
                "</div><script>var d = document.getElementById('drop');"
                "d.addEventListener('dragover', function (e) { e.preventDefault(); });"
                "d.addEventListener('drop', function (e) { e.preventDefault();"
                " window.dropped = {names: [].map.call(e.dataTransfer.files,"
                " function (f) { return f.name; }), paths: pcFuncGetDragFileNames()}; });"
                "</script></body></html>");
    TBridge bridge;
    page->setPromptAnswerer(bridge.Attach(page.get()));
    WebView view(page.get(), &host);
    view.resize(400, 300);
    view.show();
    LoadExpectingCalls("/nemrix/login", 0);
    ASSERT_TRUE(WaitFor([&] {
        return page->url().path() == "/nemrix/login" &&
               RunScript(*page, "typeof pcFuncGetDragFileNames").toString() == "function";
    }));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])});
    const QPoint point(100, 100);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);

    ASSERT_TRUE(WaitFor([&] { return RunScript(*page, "!!window.dropped").toBool(); }));
    EXPECT_EQ(RunScript(*page, "window.dropped.names.join('|')").toString(), "a b.txt|two.txt");
    // As the bridge hands path lists to the page: escaped line breaks between the paths.
    EXPECT_EQ(RunScript(*page, "window.dropped.paths").toString(), files.join("\r\n"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
