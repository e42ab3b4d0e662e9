/*
 * Builds an edit menu whose items act on the web page given to the last Prepare call. The
 * constructor creates the actions once, and Prepare has to run before each popup, as it refreshes
 * the texts, stores the page and enables the items the engine allows there. A click then passes
 * the stored page to the item's function.
 */
#include "EditMenu.h"

#include "WebPage.h"
#include "uPlugin_lang.h"

#include <QWebEngineScript>

TEditMenu::TEditMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("PopupMenuEditable"));
    // Wraps a web action as a function of the page, because the page is not known until a click.
    auto trigger = [](QWebEnginePage::WebAction action) {
        return [action](WebPage& page) { page.triggerAction(action); };
    };
    FUndo = AddItem(trigger(QWebEnginePage::Undo));
    FRedo = AddItem(trigger(QWebEnginePage::Redo));
    addSeparator();
    FCut = AddItem(trigger(QWebEnginePage::Cut));
    FCopy = AddItem(trigger(QWebEnginePage::Copy));
    FPaste = AddItem(trigger(QWebEnginePage::Paste));
    // The engine has no delete action of its own; the page's editing command does it.
    FDelete = AddItem([](WebPage& page) {
        // The application world keeps this call apart from the page's own script variables, while
        // it still works on the same document.
        page.runJavaScript(QStringLiteral("document.execCommand('delete')"),
                           QWebEngineScript::ApplicationWorld);
    });
    FSelectAll = AddItem(trigger(QWebEnginePage::SelectAll));
    // The items were made with empty texts, and this call uses all of them, so it has to come
    // last.
    ApplyTexts();
}

QAction* TEditMenu::AddItem(std::function<void(WebPage&)> act) {
    QAction* item = addAction(QString());
    connect(item, &QAction::triggered, this, [this, act = std::move(act)] {
        // The page is looked up at the click, not when the item is made; without one the click
        // does nothing.
        if (FMenuFrame) {
            act(*FMenuFrame);
        }
    });
    return item;
}

// The language table may be read after the menu was made: the texts are looked up anew for
// every popup, as the main window's menu has them.
void TEditMenu::ApplyTexts() {
    const struct {
        QAction* Item;
        const char* Id;
        const char* Default;
    } texts[] = {
        {FUndo, "1370", "실행 취소"},      {FRedo, "1371", "다시 실행"}, {FCut, "1372", "잘라내기"},
        {FCopy, "1373", "복사"},           {FPaste, "1374", "붙여넣기"}, {FDelete, "1375", "삭제"},
        {FSelectAll, "1376", "전체 선택"},
    };
    for (const auto& text : texts) {
        // The ids are plain ASCII, but the default texts are Korean and must be read as UTF-8.
        text.Item->setText(
            GetPluginLangStr(QString::fromLatin1(text.Id), QString::fromUtf8(text.Default)));
    }
}

void TEditMenu::Prepare(WebPage* page, QWebEngineContextMenuRequest::EditFlags flags) {
    using Flag = QWebEngineContextMenuRequest;
    ApplyTexts();
    FMenuFrame = page;
    // Each item is set in both directions, so nothing remains from the previous popup.
    FUndo->setEnabled(flags.testFlag(Flag::CanUndo));
    FRedo->setEnabled(flags.testFlag(Flag::CanRedo));
    FCut->setEnabled(flags.testFlag(Flag::CanCut));
    FCopy->setEnabled(flags.testFlag(Flag::CanCopy));
    FPaste->setEnabled(flags.testFlag(Flag::CanPaste));
    FDelete->setEnabled(flags.testFlag(Flag::CanDelete));
    FSelectAll->setEnabled(flags.testFlag(Flag::CanSelectAll));
}
