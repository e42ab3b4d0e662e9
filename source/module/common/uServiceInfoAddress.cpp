#include "uServiceInfoAddress.h"

#include <QUrl>

#include "Registry.h"
#include "uCommon_network.h"

namespace {

// The service information names the web application, whose pages get the bridge: it comes over
// https, and over plain http only from a server on this machine (the demo server), which the
// client asks only while it is the user's own (IsForeignLoopbackServer, at every request).
QUrl OverSafeScheme(QUrl address) {
    if (address.scheme().toLower() == u"http" && !TCommonClass::IsLoopbackHost(address.host())) {
        address.setScheme(QStringLiteral("https"));
    }
    return address;
}

// The machine's own address of the service information: HKLM "Software\Zephlor",
// "ServiceInfoUrl" (REG_SZ), an http or https address; empty when unset or unusable.
QString ConfiguredServiceInfoUrl() {
    try {
        const auto key = platform::registry::Key::open(platform::registry::Root::LocalMachine,
                                                       "Software\\Zephlor", false);
        const auto value = key ? key->readString("ServiceInfoUrl") : std::nullopt;
        if (!value || value->empty()) {
            return {};
        }
        const QUrl address(QString::fromStdString(*value), QUrl::StrictMode);
        const QString scheme = address.scheme().toLower();
        if (address.isValid() && !address.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            return OverSafeScheme(address).toString();
        }
    } catch (const platform::registry::RegistryError&) {
        // An unreadable hive leaves the built-in address.
    }
    return {};
}

}  // namespace

QString GetServiceInfoUrl() {
    const QString machineSetting = ConfiguredServiceInfoUrl();
    if (!machineSetting.isEmpty()) {
        return machineSetting;
    }
    const QString configured = qEnvironmentVariable("NEMRIX_SERVER_HOST");
    // A host, optionally with a port (a test server on a port of its own).
    QUrl address(QStringLiteral("http://") +
                     (configured.isEmpty() ? QStringLiteral("127.0.0.1") : configured),
                 QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty() || !address.path().isEmpty() ||
        !address.userInfo().isEmpty() || address.hasQuery() || address.hasFragment()) {
        address = QUrl();
        address.setScheme(QStringLiteral("http"));
        address.setHost(configured);
    }
    address.setPort(address.port(7880));
    address.setPath(QStringLiteral("/nemrix/os/windows/nemrix.json"));
    return OverSafeScheme(address).toString();
}

bool UseHttps() {
    static const bool useHttps = GetServiceInfoUrl().toLower().startsWith(QLatin1String("https"));
    return useHttps;
}
