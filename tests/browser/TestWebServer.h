#pragma once
// A web server on 127.0.0.1 (a free port) for browser tests: fixed pages by path, each with its
// status code. Serves on its own thread until destroyed.

#include <httplib.h>

#include <QString>
#include <QUrl>

#include <map>
#include <mutex>
#include <string>
#include <thread>

class TestWebServer {
public:
    TestWebServer() {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard lock(mutex_);
            const auto page = pages_.find(request.path);
            if (page == pages_.end()) {
                response.status = 404;
                response.set_content("<html><body>not here</body></html>", "text/html");
                return;
            }
            response.status = page->second.status;
            response.set_content(page->second.body, "text/html; charset=utf-8");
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

    void page(const std::string& path, const std::string& body, int status = 200) {
        const std::lock_guard lock(mutex_);
        pages_[path] = {status, body};
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    int port() const { return port_; }

private:
    struct Page {
        int status;
        std::string body;
    };
    httplib::Server server_;
    std::mutex mutex_;
    std::map<std::string, Page> pages_;
    int port_ = 0;
    std::thread thread_;
};
