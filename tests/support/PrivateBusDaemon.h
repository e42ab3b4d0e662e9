#pragma once
// A private message bus daemon for one test (a session bus, or a stand-in for the system bus),
// started through the platform starter and ended with the object.

#include "Process.h"

#include <QTemporaryDir>

#include <optional>
#include <string>

namespace testsupport {

class PrivateBusDaemon {
public:
    // Listens on listenAddress ("unix:path=..."), or on an address of its own choosing when
    // empty. On failure address() is empty and error() tells why.
    explicit PrivateBusDaemon(const std::string& listenAddress = {});
    ~PrivateBusDaemon();
    PrivateBusDaemon(const PrivateBusDaemon&) = delete;
    PrivateBusDaemon& operator=(const PrivateBusDaemon&) = delete;

    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

private:
    QTemporaryDir folder_;
    std::optional<platform::process::Child> daemon_;
    std::string address_;
    std::string error_;
};

}  // namespace testsupport
