#pragma once
// TCommonClass: the installed web browsers (uCommon_browser.cpp).

#include <QByteArray>
#include <QString>

namespace TCommonClass {

QString GetDefaultBrowser();  // "Chrome", "Edge", "Firefox", "Opera", else "IE"
// The name GetDefaultBrowser gives for the desktop file of the default browser.
QString BrowserNameOfDesktopFile(const QString& desktopFile);
bool IsIEInstalled();
bool IsEdgeInstalled();
bool IsChromeInstalled();
bool OpenUrlInIE(const QString& address);  // the default browser: no IE here
bool OpenUrlInEdge(const QString& address);
bool OpenUrlInChrome(const QString& address);
// The bytes of a form post: text in the code page.
QByteArray CreatePostDataElement(const QString& text);

}  // namespace TCommonClass
