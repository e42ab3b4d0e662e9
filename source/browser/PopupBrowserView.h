#pragma once
// The view of a popup's page: the client's WebView bound to the one browser event host, so a
// popup gets Escape, the file drag guard and the edit menu as the main browser does.

class QWebEngineView;
class QWidget;
class WebPage;

// The view takes the page as its child, so the page ends with the view.
QWebEngineView* CreatePopupBrowserView(WebPage* page, QWidget* parent = nullptr);
