/*
 * Creates the view first, then re-parents the page to it, replacing any earlier parent.
 */
#include "PopupBrowserView.h"

#include "WebPage.h"
#include "WebView.h"
#include "uChromiumInfo.h"

QWebEngineView* CreatePopupBrowserView(WebPage* page, QWidget* parent) {
    auto* view = new WebView(page, ChromiumInfo, parent);
    page->setParent(view);
    return view;
}
