// The cost of the bridge in a real page on 127.0.0.1: the median time of an immediate bridge
// call made from page script, beside a bare prompt() answered by an empty hook and beside a
// QWebChannel call and its reply; and the median page load with the bridge script against
// one without. Run with QT_QPA_PLATFORM=offscreen (and QTWEBENGINE_DISABLE_SANDBOX=1 as root).

#include "WebPage.h"
#include "uBridge.h"
#include "uProductInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Runs an event loop until done is true, because page callbacks arrive only while events are
// processed. done is asked before the loop, so a condition already met costs no wait, then every 2
// ms. The last call decides the result, so a timeout returns false unless done has just become
// true.
template <typename Done>
bool WaitFor(Done done, int limitMs = 60000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(2);
    // With loop as its context object the timeout dies with the loop, so it cannot fire into a
    // finished wait.
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
    return done();
}

QVariant Run(QWebEnginePage& page, const QString& script) {
    std::optional<QVariant> result;
    page.runJavaScript(script, [&](const QVariant& value) { result = value; });
    WaitFor([&] { return result.has_value(); });
    return result.value_or(QVariant());
}

double LoadMs(QWebEnginePage& page, const QUrl& url) {
    bool done = false;
    auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, [&] { done = true; });
    QElapsedTimer timer;
    timer.start();
    page.load(url);
    // The clock is read once WaitFor notices the signal, up to about one 2 ms poll later, for both
    // pages alike.
    WaitFor([&] { return done; });
    // The slot writes to the local done, so it must not stay connected after this call.
    QObject::disconnect(connection);
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds per call of call(), the median of 9 batches of 500 calls, timed in the page.
const char kSyncLoop[] = R"((function () {
  var times = [];
  for (var b = 0; b < 9; b++) {
    var start = performance.now();
    for (var i = 0; i < 500; i++) { %1; }
    times.push((performance.now() - start) / 500);
  }
  times.sort(function (a, b) { return a - b; });
  return times[4];
})())";

class Replier : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE is what lets the channel publish this method to the page.
    Q_INVOKABLE QString clientType() const { return QStringLiteral("pc"); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    httplib::Server server;
    server.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>t</title></head><body>page</body></html>",
                             "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::yield();
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/page.html").arg(port));
    ProductUrlInfo.NemrixRoot = url.toString();
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();

    // Declared before the page that is given the answerer from Attach, so the bridge is destroyed
    // after that page.
    TBridge bridge;
    WebPage bridged(profile);
    bridged.setPromptAnswerer(bridge.Attach(&bridged));
    WebPage bare(profile);
    bare.setPromptAnswerer(
        [](const QUrl&, const QString& message, const QString&) -> std::optional<QString> {
            return message == u"bare" ? std::optional(QStringLiteral("[\"pc\"]")) : std::nullopt;
        });
    WebPage channelled(profile);
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()));
    // QWebChannel has to be defined in the main world, where Run's scripts execute, and the script
    // must be inserted before the page loads.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    channelled.scripts().insert(script);
    QWebChannel channel;
    Replier replier;
    channel.registerObject(QStringLiteral("replier"), &replier);
    channelled.setWebChannel(&channel);

    // Page loads, alternating so that both see the same cache and server state.
    std::vector<double> withBridge, without;
    // 41 loads put the median at index 20, a true middle. They also leave both pages loaded for
    // the calls timed below.
    for (int i = 0; i < 41; ++i) {
        withBridge.push_back(LoadMs(bridged, url));
        without.push_back(LoadMs(bare, url));
    }
    LoadMs(channelled, url);

    // arg puts the call in place of %1. Averaging over 500 calls evens out the coarse steps of the
    // page's clock, and times[4] is the middle of the nine sorted batches.
    const double bridgeCall =
        Run(bridged, QString::fromLatin1(kSyncLoop).arg("pcFuncGetClientType()")).toDouble();
    const double bareCall =
        Run(bare, QString::fromLatin1(kSyncLoop).arg("prompt('bare', '')")).toDouble();
    // A channel reply comes through a callback, so a plain loop cannot wait for it. one() sends
    // the next call from the reply to the last, 200 to a batch and nine batches, 1800 calls in
    // sequence. The script itself returns at once and later leaves the median in window.channelMs.
    Run(channelled, QStringLiteral(R"((function () {
      window.channelMs = null;
      new QWebChannel(qt.webChannelTransport, function (ch) {
        var r = ch.objects.replier, times = [], b = 0;
        function batch() {
          var start = performance.now(), n = 0;
          (function one() {
            r.clientType(function () {
              if (++n < 200) { one(); return; }
              times.push((performance.now() - start) / 200);
              if (++b < 9) { batch(); return; }
              times.sort(function (x, y) { return x - y; });
              window.channelMs = times[4];
            });
          })();
        }
        batch();
      });
      return true;
    })())"));
    QVariant channelMs;
    // The value stays null until the last batch has stored its number, so each poll asks the page
    // again.
    WaitFor([&] {
        channelMs = Run(channelled, QStringLiteral("window.channelMs"));
        return !channelMs.isNull();
    });
    const double channelCall = channelMs.toDouble();

    std::printf("immediate bridge call  %8.4f ms\n", bridgeCall);
    std::printf("bare prompt round trip %8.4f ms   bridge/bare    %.2f (aim <= 1.3)\n", bareCall,
                bridgeCall / bareCall);
    std::printf("QWebChannel call+reply %8.4f ms   bridge/channel %.2f\n", channelCall,
                bridgeCall / channelCall);
    const double loadWith = Median(withBridge), loadWithout = Median(without);
    std::printf("page load with bridge  %8.3f ms   without %8.3f ms   ratio %.3f (aim < 1.05)\n",
                loadWith, loadWithout, loadWith / loadWithout);
    server.stop();
    serving.join();
    return 0;
}

#include "bridge_bench.moc"
