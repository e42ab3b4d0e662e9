#pragma once
// A Qt WebEngine view as the browser a client window hosts.

#include <QPointer>
#include <QWebEngineView>

#include "uHostedBrowser.h"

class TFrmBase;

class TWebViewBrowser : public THostedBrowser {
public:
    explicit TWebViewBrowser(QWebEngineView* view);

    QWidget* View() const override { return FView.data(); }
    QWebEngineView* WebView() const { return FView.data(); }
    void SetZoomPercent(int percent) override;
    void RunScript(const QString& script) override;
    void RequestClose() override;

private:
    QPointer<QWebEngineView> FView;
};

// Puts view into window's client area; hasOpener: a page opened it (closing goes through the
// page). Returns the hosted browser the window now holds.
TWebViewBrowser* HostWebView(TFrmBase* window, QWebEngineView* view, bool hasOpener);
