#pragma once
// The browser runtime: its command-line switches, custom schemes and settings, applied to
// Qt WebEngine before its first profile exists.

#include "uCommon_proxy.h"
#include "uSchemeHandlers.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWebEngineProfile;

struct TCefSwitch {
    QString Name;
    std::optional<QString> Value;

    bool operator==(const TCefSwitch&) const = default;
};

// The switches the client adds to the runtime's command line, in order. The switches that
// would weaken the browser's security model (no sandbox, file access from files, web security
// off, screen capture over plain HTTP) are never added.
QList<TCefSwitch> OnBeforeCommandLineProcessing(const QString& installLang,
                                                const std::optional<TIEProxyConfig>& proxy);

// The runtime's settings reach the engine through the process environment, and the engine sets
// one variable of its own as it starts. Adding a variable moves the environment's list, which a
// getenv on another thread (the font configuration, the bus library) may be reading at that
// moment and crash on; replacing a value does not. Makes every variable the start writes exist
// already: call it first, while the program has no other thread.
void ReserveRuntimeEnvironment();

// Registers the custom schemes "local" and "localres" (and the private scheme that serves the
// "desktop-media" host); must run before the application object is created.
void OnRegisterCustomSchemes();

struct TCefRuntimeSettings {
    QString CachePath;
    QString UserDataPath;
    QString UserAgent;
    std::optional<int> RemoteDebuggingPort;  // bound to the loopback address when set
};

// The user agent the web application expects.
extern const char* const NemrixUserAgent;
// The port remote debugging listens on when the machine setting turns it on.
constexpr int RemoteDebuggingDefaultPort = 9000;

// The started runtime: owns the client's browser profile. Destroyed last.
class TCefRuntime {
public:
    // Throws std::runtime_error (with what failed, on what) when the runtime cannot start.
    TCefRuntime(const TCefRuntimeSettings& settings, const QList<TCefSwitch>& switches);
    ~TCefRuntime();
    TCefRuntime(const TCefRuntime&) = delete;
    TCefRuntime& operator=(const TCefRuntime&) = delete;

    QWebEngineProfile* Profile() const { return FProfile.get(); }

private:
    std::unique_ptr<QWebEngineProfile> FProfile;
};

// The command line's text form as the runtime reads it from QTWEBENGINE_CHROMIUM_FLAGS.
QString CefSwitchesToFlags(const QList<TCefSwitch>& switches);
