#pragma once
// What the in-page bridge tests share: a loopback web server, a page that hands its prompts
// and console lines to the bridge, and waiting on the event loop.

#include "uBridge.h"

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <httplib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const TBridgeMessage& message, std::ostream* out) {
    *out << message.Name.toStdString() << '(';
    for (const TBridgeArg& arg : message.Args) {
        std::visit(
            [out](const auto& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) {
                    *out << '"' << v.toStdString() << "\" ";
                } else {
                    *out << v << ' ';
                }
            },
            arg);
    }
    *out << ')';
}

// Runs the event loop until done() holds or 30 s pass.
template <typename Done>
bool WaitFor(Done done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
    return done();
}

// Serves fixed pages (path -> HTML) on 127.0.0.1 at a free port.
class LoopbackPages {
public:
    explicit LoopbackPages(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
        server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            const auto page = pages_.find(request.path);
            if (page == pages_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(page->second, "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~LoopbackPages() {
        server_.stop();
        thread_.join();
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    int port() const { return port_; }

private:
    std::map<std::string, std::string> pages_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A page whose prompts go to its answerer first; what it does not answer is recorded as an
// ordinary prompt and dismissed.
class BridgeTestPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    TPromptAnswerer answerer;
    TBridge* consoleBridge = nullptr;
    QStringList ordinaryPrompts;

    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value,
                          QString* result) override {
        if (answerer) {
            if (const auto answer = answerer(origin, message, value)) {
                *result = *answer;
                return true;
            }
        }
        ordinaryPrompts << message;
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        if (consoleBridge) {
            consoleBridge->TakeConsoleCall(url(), message);
        }
    }

    std::optional<bool> load(const QUrl& address) {
        std::optional<bool> loaded;
        auto connection =
            QObject::connect(this, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        QWebEnginePage::load(address);
        WaitFor([&] { return loaded.has_value(); });
        QObject::disconnect(connection);
        return loaded;
    }

    // The script's value as JSON text (undefined as "undefined").
    QString eval(const QString& script) {
        std::optional<QString> result;
        runJavaScript(QStringLiteral("(function(){ var v = (%1); return v === undefined ? "
                                     "'undefined' : JSON.stringify(v); })()")
                          .arg(script),
                      [&](const QVariant& value) { result = value.toString(); });
        WaitFor([&] { return result.has_value(); });
        return result.value_or(QStringLiteral("<no answer>"));
    }
};
