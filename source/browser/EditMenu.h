#pragma once
// The native edit menu over an editable field of a page: undo, redo, cut, copy, paste, delete
// and select all, each enabled from the page's edit state, their texts from the language table.
// The browser's own menu never shows.

#include <QMenu>
#include <QPointer>
#include <QWebEngineContextMenuRequest>

class WebPage;

class TEditMenu : public QMenu {
    Q_OBJECT
public:
    explicit TEditMenu(QWidget* parent = nullptr);

    // Enables the items from flags; they act on page (the menu's frame) until the next call.
    void Prepare(WebPage* page, QWebEngineContextMenuRequest::EditFlags flags);

private:
    QAction* AddItem(std::function<void(WebPage&)> act);
    void ApplyTexts();

    QPointer<WebPage> FMenuFrame;
    QAction* FUndo;
    QAction* FRedo;
    QAction* FCut;
    QAction* FCopy;
    QAction* FPaste;
    QAction* FDelete;
    QAction* FSelectAll;
};
