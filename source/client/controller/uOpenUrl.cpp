/*
 * Picks a browser for a link and opens it away from the calling thread. ThreadOpenURL queues a
 * task that looks up the installed browsers, lets ChooseUrlOpener decide and passes the address to
 * OpenWith. DefaultServerPage builds addresses that callers can hand to it.
 */
#include "uOpenUrl.h"

#include "uCommon_browser.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uServiceInfoAddress.h"

#include <QThreadPool>
#include <QUrl>

TUrlOpener ChooseUrlOpener(const QString& openBrowser, const QString& defaultBrowser,
                           bool edgeInstalled, bool chromeInstalled) {
    // IE has no installed flag to test, unlike the other two. With "Edge" wanted, "Chrome" as
    // default and Edge installed, the result is Edge; if Edge is missing, it is Shell.
    if (openBrowser == u"IE") {
        return defaultBrowser != u"IE" ? TUrlOpener::IE : TUrlOpener::Shell;
    }
    if (openBrowser == u"Edge") {
        return defaultBrowser != u"Edge" && edgeInstalled ? TUrlOpener::Edge : TUrlOpener::Shell;
    }
    if (openBrowser == u"Chrome") {
        return defaultBrowser != u"Chrome" && chromeInstalled ? TUrlOpener::Chrome
                                                              : TUrlOpener::Shell;
    }
    return TUrlOpener::Shell;
}

namespace {

bool OpenWith(TUrlOpener opener, const QString& address) {
    switch (opener) {
        case TUrlOpener::Edge:
            return TCommonClass::OpenUrlInEdge(address);
        case TUrlOpener::Chrome:
            return TCommonClass::OpenUrlInChrome(address);
        case TUrlOpener::IE:
        case TUrlOpener::Shell:
            // No Internet Explorer here: both go to the desktop's default browser.
            return TCommonClass::OpenUrlInIE(address);
    }
    return false;
}

}  // namespace

void ThreadOpenURL(const QString& address) {
    // Copied on the calling thread, so the worker does not read the shared settings while they may
    // be changing.
    const QString openBrowser = MyInfo.OpenBrowser;
    QThreadPool::globalInstance()->start([address, openBrowser] {
        const TUrlOpener opener =
            ChooseUrlOpener(openBrowser, TCommonClass::GetDefaultBrowser(),
                            TCommonClass::IsEdgeInstalled(), TCommonClass::IsChromeInstalled());
        if (!OpenWith(opener, address)) {
            // Only the host is logged, which keeps the path and query of the link out of the log.
            LogThread->Log(QStringLiteral("EVENT"),
                           QStringLiteral("OnHandleThreadOpenURL Error : ") + QUrl(address).host());
        }
    });
}

QString DefaultServerPage(const QString& path) {
    QUrl address(GetServiceInfoUrl());
    address.setPath(path);
    // Query and fragment are cleared so that those of the service address do not end up on the
    // page's address.
    address.setQuery(QString());
    address.setFragment(QString());
    return address.toString();
}
