/*
 * Creates the helpers behind the client's browsers and attaches them to a web engine profile. The
 * scheme handlers and the request interceptor are given callables instead of values, so addresses,
 * folders, chosen files and login state are read when a callable runs, not when the host is built.
 * Calls to the client go through FHost, which is null until SetHostCalls, and are skipped without
 * it.
 */
#include "uChromiumInfo.h"

#include "BrowserHostCalls.h"
#include "DownloadHost.h"
#include "EditMenu.h"
#include "uBridgeScript.h"
#include "uGlobal.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "uSchemeHandlers.h"
#include "uServiceInfoAddress.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

TChromiumInfo* ChromiumInfo = nullptr;

namespace {

// Pages of the web application may show received files, the shipped and cached resources, the
// client's own temporary files and the files the user chose; "localres" only the resource
// folders.
TLocalSchemeAccess LocalFileAccess(const QStringList& chosenFiles) {
    // "tmp" is joined without a separator, so LocalAppDataPath has to end in one.
    return {QUrl(ProductUrlInfo.NemrixRootUrl),
            {MyInfo.ReceivedFileFolder, AppInfo.ResourcesPath, AppInfo.ResourcesImgPath,
             AppInfo.LocalResourcesPath, AppInfo.LocalAppDataPath + QStringLiteral("tmp")},
            chosenFiles};
}

TLocalSchemeAccess LocalResourceAccess() {
    // No chosen files are passed, so what AllowChosenFiles collects does not reach "localres".
    return {QUrl(ProductUrlInfo.NemrixRootUrl),
            {AppInfo.ResourcesPath, AppInfo.ResourcesImgPath, AppInfo.LocalResourcesPath}};
}

TRequestContext RequestContext() {
    return {UseHttps(),
            LocalCopyRoots(ProductUrlInfo.FileRoot, ProductUrlInfo.ResourceRoot,
                           AppInfo.ResourcesPath, AppInfo.ResourcesImgPath),
            ProductUrlInfo.NemrixRootUrl, BridgeOrigins(ProductUrlInfo), MyInfo.LoginState};
}

// The save dialog of a download that is not saved directly, with the overwrite question.
QString AskDownloadSavePath(const QString& proposed) {
    // Only the last suffix makes the filter: "a.tar.gz" gives "*.gz", and a name without a suffix
    // gives no filter. A cancelled dialog returns an empty path.
    const QString extension = QFileInfo(proposed).suffix();
    return QFileDialog::getSaveFileName(
        nullptr, QString(), proposed,
        extension.isEmpty() ? QString() : QStringLiteral("*.") + extension);
}

}  // namespace

// The callables capture this, and FChosenFiles and FHost are declared after the members that
// receive them. They must therefore not be run while these helpers are being constructed.
TChromiumInfo::TChromiumInfo(QObject* parent)
    : QObject(parent),
      FFileScheme(new TFileScheme([this] { return LocalFileAccess(FChosenFiles); }, this)),
      FFileResourceScheme(new TFileResourceScheme(LocalResourceAccess, this)),
      FDesktopMediaScheme(
          new TDesktopMediaScheme([] { return QUrl(ProductUrlInfo.NemrixRootUrl); }, this)),
      FRequestInterceptor(new TRequestInterceptor(
          RequestContext, [this] { OnSilentLogout(); }, this)),
      FDownloads(new TDownloadHost(
          [this](const QString& script) {
              if (FHost) {
                  FHost->RunMainFrameScript(script);
              }
          },
          AskDownloadSavePath, this)),
      FEditMenu(std::make_unique<TEditMenu>()) {}

// Defined here because the unique_ptr needs the complete TEditMenu to delete it, and the header
// only declares that type.
TChromiumInfo::~TChromiumInfo() = default;

void TChromiumInfo::RegisterSchemeHandlers(QWebEngineProfile* profile) {
    profile->installUrlSchemeHandler("local", FFileScheme);
    profile->installUrlSchemeHandler("localres", FFileResourceScheme);
    // A profile has one interceptor and does not own it, so the object must live as long as the
    // profile uses it.
    profile->setUrlRequestInterceptor(FRequestInterceptor);
    profile->installUrlSchemeHandler(DesktopMediaScheme, FDesktopMediaScheme);
}

// Only adds, comparing the exact text, so one file spelled in two ways takes two entries.
void TChromiumInfo::AllowChosenFiles(const QStringList& files) {
    for (const QString& file : files) {
        if (!FChosenFiles.contains(file)) {
            FChosenFiles << file;
        }
    }
}

void TChromiumInfo::RegisterDownloads(QWebEngineProfile* profile) {
    FDownloads->Attach(profile);
}

void TChromiumInfo::SetHostCalls(TBrowserHostCalls* host) {
    FHost = host;
}

// The pointer is only compared with null and the page is not touched. The result is false even
// when there is no client to show the box.
bool TChromiumInfo::ShowRestartMessage(const QWebEnginePage* browser) {
    if (browser != nullptr) {
        return true;
    }
    if (FHost) {
        FHost->ThreadMessageBoxTerminate(
            GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저")),
            GetPluginLangStr(QStringLiteral("1055"), QStringLiteral("문제가 발생하였습니다.")) +
                QLatin1Char(' ') +
                GetPluginLangStr(QStringLiteral("1056"),
                                 QStringLiteral("프로그램을 다시 실행해주세요.")));
    }
    return false;
}

void TChromiumInfo::ClearCookies(QWebEngineProfile* profile) {
    profile->cookieStore()->deleteAllCookies();
}
