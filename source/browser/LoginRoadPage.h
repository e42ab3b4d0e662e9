#pragma once
// Which page of the server's log-in road the main browser's main frame shows. Comparisons are
// exact and case-sensitive; "contains" tests allow a "?lang=" form anywhere in the address.

#include <QString>

enum class TLoginRoadPage { Empty, Blank, Login, LoginCheck, LoginResult, Main, Logout, Other };

// root: the web application's root address, ending in "/".
TLoginRoadPage ClassifyLoginRoadPage(const QString& url, const QString& root);
