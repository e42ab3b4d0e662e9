#include "EditMenu.h"

#include "WebPage.h"

#include <QWebEngineScript>

TEditMenu::TEditMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("PopupMenuEditable"));
    auto trigger = [](QWebEnginePage::WebAction action) {
        return [action](WebPage& page) { page.triggerAction(action); };
    };
    FUndo = AddItem(QStringLiteral("실행 취소"), trigger(QWebEnginePage::Undo));
    FRedo = AddItem(QStringLiteral("다시 실행"), trigger(QWebEnginePage::Redo));
    addSeparator();
    FCut = AddItem(QStringLiteral("잘라내기"), trigger(QWebEnginePage::Cut));
    FCopy = AddItem(QStringLiteral("복사"), trigger(QWebEnginePage::Copy));
    FPaste = AddItem(QStringLiteral("붙여넣기"), trigger(QWebEnginePage::Paste));
    // The engine has no delete action of its own; the page's editing command does it.
    FDelete = AddItem(QStringLiteral("삭제"), [](WebPage& page) {
        page.runJavaScript(QStringLiteral("document.execCommand('delete')"),
                           QWebEngineScript::ApplicationWorld);
    });
    FSelectAll = AddItem(QStringLiteral("전체 선택"), trigger(QWebEnginePage::SelectAll));
}

QAction* TEditMenu::AddItem(const QString& text, std::function<void(WebPage&)> act) {
    QAction* item = addAction(text);
    connect(item, &QAction::triggered, this, [this, act = std::move(act)] {
        if (FMenuFrame) {
            act(*FMenuFrame);
        }
    });
    return item;
}

void TEditMenu::Prepare(WebPage* page, QWebEngineContextMenuRequest::EditFlags flags) {
    using Flag = QWebEngineContextMenuRequest;
    FMenuFrame = page;
    FUndo->setEnabled(flags.testFlag(Flag::CanUndo));
    FRedo->setEnabled(flags.testFlag(Flag::CanRedo));
    FCut->setEnabled(flags.testFlag(Flag::CanCut));
    FCopy->setEnabled(flags.testFlag(Flag::CanCopy));
    FPaste->setEnabled(flags.testFlag(Flag::CanPaste));
    FDelete->setEnabled(flags.testFlag(Flag::CanDelete));
    FSelectAll->setEnabled(flags.testFlag(Flag::CanSelectAll));
}
