// Server images read from their local copies through "localres" against the same images over
// loopback HTTP from the demo server: the median load time of a page of 40 emoticons, one way
// and the other, alternating, in one run; printed as a ratio. Run with QT_QPA_PLATFORM=offscreen
// (and QTWEBENGINE_DISABLE_SANDBOX=1 as root).

#include "DemoServerProcess.h"
#include "uDCEF3.h"
#include "uGlobal.h"
#include "uProductInfo.h"
#include "uSchemeHandlers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int Images = 40;
constexpr int Rounds = 9;
const char EmoticonFolder[] = "images/new_emoticon";

double LoadMs(QWebEnginePage& page, const QUrl& url) {
    QEventLoop loop;
    bool ok = false;
    auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool done) {
        ok = done;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    page.load(url);
    loop.exec();
    QObject::disconnect(connection);
    return ok ? timer.nsecsElapsed() / 1e6 : -1;
}

// How many of the page's images decoded.
int ShownImages(QWebEnginePage& page) {
    QEventLoop loop;
    int shown = -1;
    page.runJavaScript(
        "Array.from(document.images).filter(i => i.complete && i.naturalWidth > 0).length",
        [&](const QVariant& value) {
            shown = value.toInt();
            loop.quit();
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return shown;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same set of images twice: the server's web folder and the client's resource folder.
void WriteImages(const QString& serverImages, const QString& localImages) {
    QDir().mkpath(serverImages);
    QDir().mkpath(localImages);
    for (int i = 0; i < Images; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(i * 9 % 360, 200, 220));
        const QString name = QStringLiteral("/e%1.png").arg(i);
        image.save(serverImages + name, "PNG");
        image.save(localImages + name, "PNG");
    }
}

}  // namespace

int main(int argc, char** argv) {
    OnRegisterCustomSchemes();
    QApplication application(argc, argv);
    QTemporaryDir work;
    const std::filesystem::path data = std::filesystem::path(work.path().toStdString()) / "data";
    std::filesystem::copy(demoservertest::DemoServerProcess::defaultDataFolder(), data,
                          std::filesystem::copy_options::recursive);
    const QString web = QString::fromStdString((data / "web").string());
    AppInfo.ResourcesImgPath = work.filePath("resources/img");
    WriteImages(web + "/res/" + EmoticonFolder, AppInfo.ResourcesImgPath + "/" + EmoticonFolder);

    demoservertest::DemoServerProcess server({"--data", data.string()});
    const QString base = QString::fromStdString(server.baseUrl());
    ProductUrlInfo.NemrixRootUrl = QString::fromStdString(server.nemrixRootUrl());
    ProductUrlInfo.ResourceRoot = base + "/nemrix/web/res";
    QString html = "<html><body>";
    for (int i = 0; i < Images; ++i) {
        html += QStringLiteral("<img src='%1/%2/e%3.png'>")
                    .arg(ProductUrlInfo.ResourceRoot, EmoticonFolder)
                    .arg(i);
    }
    QFile page(web + "/bench.html");
    page.open(QIODevice::WriteOnly);
    page.write((html + "</body></html>").toUtf8());
    page.close();
    const QUrl url(base + "/nemrix/web/bench.html");

    // Two profiles without a disk cache: plain HTTP, and the client's rewriting to "localres".
    QWebEngineProfile http, local;
    http.setHttpCacheType(QWebEngineProfile::NoCache);
    local.setHttpCacheType(QWebEngineProfile::NoCache);
    TFileResourceScheme localres([] {
        return TLocalSchemeAccess{QUrl(ProductUrlInfo.NemrixRootUrl), {AppInfo.ResourcesImgPath}};
    });
    TRequestInterceptor interceptor(
        [] {
            return TRequestContext{
                false,
                LocalCopyRoots({}, ProductUrlInfo.ResourceRoot, {}, AppInfo.ResourcesImgPath),
                {},
                {},
                0};
        },
        {});
    local.installUrlSchemeHandler("localres", &localres);
    local.setUrlRequestInterceptor(&interceptor);
    QWebEnginePage httpPage(&http), localPage(&local);

    // One untimed load each warms the engine and the localres cache.
    LoadMs(httpPage, url);
    LoadMs(localPage, url);
    std::vector<double> httpMs, localMs;
    for (int round = 0; round < Rounds; ++round) {
        httpMs.push_back(LoadMs(httpPage, url));
        localMs.push_back(LoadMs(localPage, url));
    }
    const double viaHttp = Median(httpMs), viaLocal = Median(localMs);
    if (viaHttp <= 0 || viaLocal <= 0 || ShownImages(httpPage) != Images ||
        ShownImages(localPage) != Images) {
        std::fprintf(stderr, "a page load failed or showed too few images\n");
        return 1;
    }
    std::printf(
        "page of %d images: loopback HTTP %8.2f ms   localres %8.2f ms   "
        "localres/http %.3f\n",
        Images, viaHttp, viaLocal, viaLocal / viaHttp);
    return 0;
}
