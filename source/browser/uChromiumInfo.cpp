#include "uChromiumInfo.h"

#include "EditMenu.h"
#include "uSchemeHandlers.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

TChromiumInfo* ChromiumInfo = nullptr;

TChromiumInfo::TChromiumInfo(QObject* parent)
    : QObject(parent),
      FFileScheme(new TNotFoundSchemeHandler(this)),
      FFileResourceScheme(new TNotFoundSchemeHandler(this)),
      FDesktopMediaScheme(new TNotFoundSchemeHandler(this)),
      FDesktopMediaInterceptor(new TDesktopMediaInterceptor(this)),
      FEditMenu(std::make_unique<TEditMenu>()) {}

TChromiumInfo::~TChromiumInfo() = default;

void TChromiumInfo::RegisterSchemeHandlers(QWebEngineProfile* profile) {
    profile->installUrlSchemeHandler("local", FFileScheme);
    profile->installUrlSchemeHandler("localres", FFileResourceScheme);
    profile->setUrlRequestInterceptor(FDesktopMediaInterceptor);
    profile->installUrlSchemeHandler(DesktopMediaScheme, FDesktopMediaScheme);
}

void TChromiumInfo::SetHostCalls(TBrowserHostCalls* host) {
    FHost = host;
}

void TChromiumInfo::ClearCookies(QWebEngineProfile* profile) {
    profile->cookieStore()->deleteAllCookies();
}
