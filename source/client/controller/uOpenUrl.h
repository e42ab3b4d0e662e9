#pragma once
// Links the client opens outside: in the web browser the settings name (OpenBrowser) when it is
// installed and not the desktop's default already, else with the desktop's default handler.
// Only http and https addresses leave the program, each as one argument.

#include <QString>

enum class TUrlOpener { IE, Edge, Chrome, Shell };

// openBrowser: "IE", "Edge", "Chrome" or other; defaultBrowser: TCommonClass::GetDefaultBrowser.
TUrlOpener ChooseUrlOpener(const QString& openBrowser, const QString& defaultBrowser,
                           bool edgeInstalled, bool chromeInstalled);

// Opens address on a worker thread (finding the default browser may take a moment); a refused
// or failed address is logged.
void ThreadOpenURL(const QString& address);

// The built-in pages of the product's default server: the host and port of the
// service-information address with path.
QString DefaultServerPage(const QString& path);
