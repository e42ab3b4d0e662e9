#pragma once
// TCommonClass: the common routines of the client and the launcher, class methods only.
// Each group of routines is implemented in its own uCommon_<topic>.cpp file.

#include <QString>
#include <QStringList>

#include <optional>

// The desktop's proxy configuration, as far as the client reads it.
struct TIEProxyConfig {
    bool AutoDetect = false;
    QString AutoConfigUrl;
    QString Proxy;
    QString ProxyBypass;
};

class TCommonClass {
public:
    TCommonClass() = delete;

    // Log files (uCommon_log.cpp)
    static void WriteLogFile(const QString& subFolder, const QString& kind, const QString& text);
    static void WriteEventLog(const QString& subFolder, const QString& text);
    static void WriteErrorLog(const QString& subFolder, const QString& text);
    static QString GetDateFileName(const QString& suffix);

    // Special folders (no closing separator; empty on failure)
    static QString GetLocalAppDataFolder();
    static QString GetCommonAppDataFolder();
    static QString GetDocumentsFolder(bool create = false);

    // Files and folders
    static void ForceDirectoriesSafe(const QString& folder);
    static void DeleteFolder(const QString& folder);
    static QString GetFileVersionText(const QString& path);

    // Processes: ends the first process of the current user running exePath unless it is this
    // one; returns 0 when nothing had to be ended or it ended, -1 when it could not be stopped.
    static int TerminateProcessByName(const QString& exePath, int timeoutMs);

    // Operating system
    static QString GetOSInfo();
    static bool IsWin2000OrLater();
    static bool IsVistaOrLater();

    // Network and hand-over
    static std::optional<TIEProxyConfig> GetIEProxyConfig();
    // Sends text to the window of windowClass (kind COPYDATA_CMDLINE); std::nullopt when no
    // such window listens, else its reply.
    static std::optional<qint64> SendCopyData(const QString& windowClass, const QByteArray& text);

    // Machine identity
    static QString GetMACAddress();
    static QString GetLocalComputerName();
    static QString GetPhysicalDriveUniqueIdInNTWithZeroRights();
};

// The copy-data kind of a handed-over command line.
constexpr quint32 COPYDATA_CMDLINE = 1307;
