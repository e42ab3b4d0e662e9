/*
 * Hosts the events of a notice page and of the short-lived pages it opens. Both kinds report to
 * the same handlers, so each handler first compares the page with FPage. Load results of the
 * notice decide about the panel, while the first main-frame navigation of a popup hands its
 * address to OpenOutside and ends the popup.
 */
#include "uLoginNoticeBrowser.h"

#include "WebPage.h"

#include <QWebEngineSettings>
#include <QWebEngineView>

TLoginNoticeBrowser::TLoginNoticeBrowser(QWebEngineProfile* profile, Ports ports, QObject* parent)
    : QObject(parent), FPorts(std::move(ports)), FPage(std::make_unique<WebPage>(profile)) {
    FPage->settings()->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    FPage->setEventHost(this);
    FPage->setWindowCreator([this](QWebEnginePage::WebWindowType) { return HoldPopup(); });
    FView = new QWebEngineView();
    FView->setPage(FPage.get());
    FView->setContextMenuPolicy(Qt::NoContextMenu);
    FView->setAcceptDrops(false);
    FView->setEnabled(false);
    FPage->setUrl(QUrl(QStringLiteral("about:blank")));
}

TLoginNoticeBrowser::~TLoginNoticeBrowser() {
    // FView is a QPointer, so it is null if the owning widget has already deleted the view, and
    // this does nothing. Otherwise the view goes here, before the member FPage that it shows.
    delete FView;
}

// The page of a window the notice opens: it lives only until its first address is known.
QWebEnginePage* TLoginNoticeBrowser::HoldPopup() {
    auto* popup = new WebPage(FPage->profile(), this);
    // Sharing the host brings the popup's first navigation to OnBeforeBrowse; the parent frees a
    // popup that never navigates.
    popup->setEventHost(this);
    return popup;
}

void TLoginNoticeBrowser::OnLoadStart(WebPage& page, const QUrl&) {
    if (&page == FPage.get()) {
        FPorts.Log(QStringLiteral("NoticeLoadStart"));
    }
}

void TLoginNoticeBrowser::OnLoadEnd(WebPage& page, const QUrl&, int httpStatus) {
    if (&page != FPage.get()) {
        return;
    }
    FPorts.Log(QStringLiteral("NoticeLoadEnd : %1").arg(httpStatus));
    if (httpStatus != 200) {
        return;
    }
    // The text arrives later, perhaps after this object is gone, hence the guarded pointer.
    FPage->toPlainText([self = QPointer(this)](const QString& text) {
        if (self) {
            self->FPorts.ShowPanel(!text.trimmed().isEmpty());
        }
    });
}

void TLoginNoticeBrowser::OnLoadError(WebPage& page, const QUrl&, int, const QString& errorText) {
    if (&page == FPage.get()) {
        FPorts.Log(QStringLiteral("NoticeLoadError : ") + errorText);
    }
}

bool TLoginNoticeBrowser::OnBeforeBrowse(WebPage& page, const QUrl& url,
                                         QWebEnginePage::NavigationType, bool isMainFrame) {
    if (&page == FPage.get()) {
        return true;
    }
    if (isMainFrame) {
        // Detached first, so the dying page reports nothing more here. It is still inside this
        // call, so it must not be deleted at once.
        page.setEventHost(nullptr);
        page.deleteLater();
        FPorts.OpenOutside(url);
    }
    return false;
}
