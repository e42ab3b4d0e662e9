#pragma once
// A web server on 127.0.0.1 (a free port) for browser tests: fixed pages by path, each with its
// status code and how long it takes. Serves on its own threads until destroyed.

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TestWebServer {
public:
    TestWebServer() {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::optional<Page> page;
            {
                const std::lock_guard lock(mutex_);
                if (const auto found = pages_.find(request.path); found != pages_.end()) {
                    page = found->second;
                }
            }
            if (!page) {
                response.status = 404;
                response.set_content("<html><body>not here</body></html>", "text/html");
                return;
            }
            std::this_thread::sleep_for(page->delay);
            response.status = page->status;
            response.set_content(page->body, "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~TestWebServer() {
        server_.stop();
        thread_.join();
    }
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    // delay: how long the server takes before it answers (a slow server).
    void page(const std::string& path, const std::string& body, int status = 200,
              std::chrono::milliseconds delay = {}) {
        const std::lock_guard lock(mutex_);
        pages_[path] = {status, body, delay};
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    int port() const { return port_; }

private:
    struct Page {
        int status;
        std::string body;
        std::chrono::milliseconds delay;
    };
    httplib::Server server_;
    std::mutex mutex_;
    std::map<std::string, Page> pages_;
    int port_ = 0;
    std::thread thread_;
};
