#include "LoginRoadPage.h"

TLoginRoadPage ClassifyLoginRoadPage(const QString& url, const QString& root) {
    if (url.isEmpty()) {
        return TLoginRoadPage::Empty;
    }
    if (url == QLatin1String("about:blank")) {
        return TLoginRoadPage::Blank;
    }
    if (url == root + QLatin1String("login") || url == root + QLatin1String("loginpc") ||
        url.contains(root + QLatin1String("loginpc?lang="))) {
        return TLoginRoadPage::Login;
    }
    if (url == root + QLatin1String("api/logincheck") ||
        url.contains(root + QLatin1String("api/logincheck?lang="))) {
        return TLoginRoadPage::LoginCheck;
    }
    if (url == root + QLatin1String("loginProcess")) {
        return TLoginRoadPage::LoginResult;
    }
    if (url == root + QLatin1String("pc/main")) {
        return TLoginRoadPage::Main;
    }
    if (url == root + QLatin1String("logout")) {
        return TLoginRoadPage::Logout;
    }
    return TLoginRoadPage::Other;
}
