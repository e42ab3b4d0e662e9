/*
 * Runs an httplib server on a thread of its own, bound to the loopback address. The constructor
 * picks the plain or the TLS server, and for TLS first writes a fresh key and certificate to a
 * temporary folder shared by the process. Routes are added next, then Start binds the port and
 * waits for the loop, and from then on Url gives usable addresses.
 */
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
void MakeCertificate(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 version 3, which the extensions below need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago to an hour ahead, so a small clock difference does no harm.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate its own root.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // Clients match an address against the alternative names, and CA:TRUE lets a test install this
    // certificate as an authority.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // The signature covers the fields and extensions, so it comes after them.
    X509_sign(cert, key, EVP_sha256());
    FILE* out = fopen(certFile.c_str(), "w");
    PEM_write_X509(out, cert);
    fclose(out);
    out = fopen(keyFile.c_str(), "w");
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(out);
    X509_free(cert);
    EVP_PKEY_free(key);
}

QString TempFolder() {
    // Static, so the files last until the process ends.
    static QTemporaryDir folder;
    return folder.path();
}

}  // namespace

TestHttpServer::TestHttpServer(bool https) : https_(https) {
    if (https_) {
        static int serial = 0;
        // The counter keeps the files of several servers apart: server1, server2 and so on.
        const QString base = TempFolder() + QStringLiteral("/server%1").arg(++serial);
        certFile_ = (base + QStringLiteral(".crt")).toStdString();
        keyFile_ = (base + QStringLiteral(".key")).toStdString();
        MakeCertificate(certFile_, keyFile_);
        const auto read = QSslCertificate::fromPath(QString::fromStdString(certFile_));
        if (read.isEmpty()) {
            throw std::runtime_error("test certificate not readable");
        }
        certificate_ = read.first();
        server_ = std::make_unique<httplib::SSLServer>(certFile_.c_str(), keyFile_.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
}

TestHttpServer::~TestHttpServer() {
    // Stopping makes the listening call return; without that the join would wait forever.
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TestHttpServer::Start() {
    // Binding happens before the thread starts, so the port is known when Start returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("test server could not bind");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QString TestHttpServer::Url(const QString& path) const {
    // The path is filled in last, so an escape in it such as %20 is not taken for a placeholder.
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(https_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_)
        .arg(path);
}
