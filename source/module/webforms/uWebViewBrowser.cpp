/*
 * Adapts a Qt WebEngine view to the hosted browser interface; the view is held by a QPointer, so
 * calls do nothing once it is deleted.
 */
#include "uWebViewBrowser.h"

#include <QWebEnginePage>

#include "uFrmBase.h"

TWebViewBrowser::TWebViewBrowser(QWebEngineView* view) : FView(view) {}

void TWebViewBrowser::SetZoomPercent(int percent) {
    if (FView) {
        // Qt takes a ratio: 125 percent becomes 1.25.
        FView->setZoomFactor(percent / 100.0);
    }
}

void TWebViewBrowser::RunScript(const QString& script) {
    if (FView && FView->page() != nullptr) {
        FView->page()->runJavaScript(script);
    }
}

void TWebViewBrowser::RequestClose() {
    if (FView && FView->page() != nullptr) {
        FView->page()->triggerAction(QWebEnginePage::RequestClose);
    }
}

TWebViewBrowser* HostWebView(TFrmBase* window, QWebEngineView* view, bool hasOpener) {
    auto browser = std::make_unique<TWebViewBrowser>(view);
    // Taken before the move, which leaves browser empty.
    TWebViewBrowser* result = browser.get();
    window->HostBrowser(std::move(browser), hasOpener);
    return result;
}
