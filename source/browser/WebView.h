#pragma once
// WebView: the view of a WebPage. It passes to the browser event host what only the view sees:
// the Escape key (with whether the focus was in an editable field), the keyboard focus reaching
// the page (which the host may refuse) and files dragged over and dropped on it.

#include <QWebEngineView>

class TChromiumInfo;
class WebPage;

class WebView : public QWebEngineView {
    Q_OBJECT
public:
    WebView(WebPage* page, TChromiumInfo* host, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnEscapePressed();
    void OnFocusIn();

    WebPage* FPage;
    TChromiumInfo* FHost;
};
