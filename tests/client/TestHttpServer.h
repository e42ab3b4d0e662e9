#pragma once
// An HTTP or HTTPS server on 127.0.0.1 for the client tests, on a free port, serving on its own
// thread until destroyed. The HTTPS one uses a certificate for 127.0.0.1 made at start.

#include <QByteArray>
#include <QSslCertificate>
#include <QString>

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

class TestHttpServer {
public:
    explicit TestHttpServer(bool https = false);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Add routes before Start.
    httplib::Server& Routes() { return *server_; }
    void Start();

    int Port() const { return port_; }
    QString Url(const QString& path) const;
    // The certificate the HTTPS server presents (null for plain HTTP).
    const QSslCertificate& Certificate() const { return certificate_; }

private:
    bool https_;
    std::string certFile_, keyFile_;
    QSslCertificate certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};
