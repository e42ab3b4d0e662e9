#pragma once
// TCommonClass: the common routines of the client and the launcher, class methods only.
// Each group of routines is implemented in its own uCommon_<topic>.cpp file.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QFontMetrics;
class QIcon;
class QImage;
class QWidget;
class TProxyHttpClient;

// The desktop's proxy configuration, as far as the client reads it.
struct TIEProxyConfig {
    bool AutoDetect = false;
    QString AutoConfigUrl;
    QString Proxy;
    QString ProxyBypass;
};

// What TerminateProcessByName did. Result: trOwnProcess (0) the first match is this process,
// nothing done; trClosedOrNotRunning (1) none running, or it ended after the polite request;
// trKilled (2) ended by force; trNotStopped (3) it could not be stopped and still runs.
// ProcessId is -1 when no process ran the program.
enum TTerminateCode : int {
    trOwnProcess = 0,
    trClosedOrNotRunning = 1,
    trKilled = 2,
    trNotStopped = 3,
};
struct TTerminateResult {
    TTerminateCode Result = trClosedOrNotRunning;
    qint64 ProcessId = -1;
};

// Special folder ids.
constexpr int CSIDL_DESKTOP = 0x00, CSIDL_PERSONAL = 0x05, CSIDL_DESKTOPDIRECTORY = 0x10,
              CSIDL_APPDATA = 0x1A, CSIDL_LOCAL_APPDATA = 0x1C, CSIDL_COMMON_APPDATA = 0x23;

// Memory figures in bytes. The page file's part is played by swap.
struct TMemoryStatus {
    quint64 TotalPhys = 0;
    quint64 AvailPhys = 0;
    quint64 TotalPageFile = 0;
    quint64 AvailPageFile = 0;
    quint64 TotalVirtual = 0;
    quint64 AvailVirtual = 0;
};

// Message box buttons, icons and options, and the IDs of the pressed buttons.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                   MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_APPLMODAL = 0x0, MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

class TCommonClass {
public:
    TCommonClass() = delete;

    // Log files (uCommon_log.cpp)
    static void WriteLogFile(const QString& subFolder, const QString& kind, const QString& text);
    static void WriteEventLog(const QString& subFolder, const QString& text);
    static void WriteErrorLog(const QString& subFolder, const QString& text);
    static QString GetDateFileName(const QString& suffix);

    // Special folders (no closing separator; empty on failure). folderId: the CSIDL_ values
    // above; GetSpecialFolderLocation ends the path with "/".
    static QString GetSpecialFolderPath(int folderId, bool create);
    static QString GetSpecialFolderLocation(QWidget* ownerWindow, int folderId);
    static QString GetLocalAppDataFolder();
    static QString GetCommonAppDataFolder();
    static QString GetDocumentsFolder(bool create = false);

    // Files and folders
    static void ForceDirectoriesSafe(const QString& folder);
    static void DeleteFolder(const QString& folder);
    static QString GetFileVersionText(const QString& path);

    // Files: sizes, names, walks and checksums
    static qint64 GetFileSize64(const QString& path);
    static QString GetFileSizeText(qint64 size);
    static bool IsFileInUse(const QString& path);
    // path, or path with "(n)" before its extension when taken; "" when the first
    // UniqueFileNameLimit numbers are all taken.
    static QString GetUniqueFileName(const QString& path);
    static constexpr int UniqueFileNameLimit = 10000;
    static QString GetTimeStampId();
    static QString GetRandomString(int count);
    // Appends folder and the entries below it (hidden ones and links to folders left out) to
    // paths, with the holding folder's name relative to folder's parent in folderNames;
    // returns the number added.
    static int GetFolderFiles(const QString& folder, bool recursive, QStringList& paths,
                              QStringList& folderNames);
    static quint32 GetCheckSum(const QString& path);
    // Copies a file or a folder tree over what is at to; 0 on success, else an errno value.
    static int ShellCopyFiles(const QString& from, const QString& to);

    // Texts and addresses
    static void SplitText(const QString& text, const QString& delimiter, QStringList& list);
    static QString GetTokenByIndex(const QString& text, const QString& delimiter, int index);
    static QString GetTextBeforeDot(const QString& text);
    static QString GetFileExtNoDot(const QString& name);
    static QString ReplaceAllW(const QString& text, const QString& find,
                               const QString& replacement);
    static QString GetUrlRoot(const QString& address);
    static QString GetUrlLastPart(const QString& address);
    static bool IsSlashAt(const QString& text, int index);
    static QString IncludeTrailingSlash(const QString& text);
    static void GetURLParams(const QString& address, QStringList& list);
    static QString ColorToHex(const QColor& color);
    static QColor HexToColor(const QString& text, const QColor& defaultColor);
    static QString GetTimeSpanText(double seconds);
    static bool IsNewerVersion(const QString& current, const QString& candidate);

    // Processes: ends the first process of the current user running exePath (compared exactly:
    // Linux paths are case-sensitive) unless it is this one. See TTerminateResult.
    static TTerminateResult TerminateProcessByName(const QString& exePath, int timeoutMs);

    // The shell. Programs get an argument vector (parameters split as a command line, never
    // run through a shell); an address is opened only when it is http or https.
    // RunAsAdmin throws std::runtime_error when it cannot start file with administrator rights.
    static void RunAsAdmin(QWidget* window, const QString& file, const QString& parameters);
    static bool OpenFile(const QString& file, const QString& parameters = QString());
    static bool ShellOpen(QWidget* window, const QString& target);
    // One path a line: the file manager shows the files selected.
    static void ShowInExplorer(const QString& text);
    static void OpenFolderAndSelectFiles(const QStringList& paths);
    // The chosen folder; std::nullopt when the user cancelled.
    static std::optional<QString> BrowseForFolder(QWidget* owner, const QString& title,
                                                  const QString& initialFolder);
    // Starting with the session: an XDG autostart entry named name.
    static void SetAutoRun(const QString& name, const QString& exePath, bool enable);
    static bool IsAutoRun(const QString& name);
    // Appends the icon of path (or of a folder) to imageList; its index, -1 when none.
    static int AddFileIcon(const QString& path, bool isFolder, QList<QIcon>& imageList);

    // Operating system and user
    static QString GetOSInfo();
    // The version tests choose the modern ways: all true here.
    static bool IsWin2000OrLater();
    static bool IsWinXPOrLater();
    static bool IsVistaOrLater();
    static bool IsWin7OrLater();
    static bool IsWin8OrLater();
    static QString GetLocalUserName();
    static QString GetSystemLanguageName();
    static QString GetSystemLanguageAbbr();  // three letters such as "KOR"
    static QString GetIEVersion();           // always empty: there is no Internet Explorer
    static TMemoryStatus GetMemoryStatus();
    // Seconds since the last keyboard or mouse input; 0 where the display server does not tell
    // (only X11 does).
    static int GetIdleSeconds();
    // No Linux form: logged, nothing changes.
    static void SetImeNative(QWidget* window);
    static void SetImeAlphaNumeric(QWidget* window);

    // Windows, monitors and zoom
    // level -1 is fully transparent; with sliderScale 0..200 maps to alpha 55..255.
    static void SetWindowAlpha(QWidget* window, int level, bool sliderScale);
    // text, or its longest beginning that fits maxWidth less the width of "..." followed by
    // "..."; empty when maxWidth is not wider than "...". size gets the result's extent.
    static QString GetEllipsisText(const QString& text, const QFontMetrics& metrics, QSize& size,
                                   int maxWidth);
    static void BringFormToFront(QWidget* form);
    static void ShowFormNoActivate(QWidget* form);
    static void ShowTopmostNoActivate(QWidget* shadowWindow);
    static void RefreshZOrder(QWidget* mainWindow);
    static void CenterWindowOn(QWidget* window, QWidget* other);
    static QString GetWindowCaption(const QWidget* window);
    static QString GetWindowClassName(const QWidget* window);
    static QRect GetMonitorWorkArea(const QWidget* window);
    static bool RectContains(const QRect& outer, const QRect& inner);
    static bool IsRectOnScreen(const QRect& rect);
    static double PercentToZoomLevel(int percent);
    static int ZoomLevelToPercent(double level);
    // flags: the MB_ values above; returns the ID of the pressed button.
    static int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

    // Browsers and images
    static QString GetDefaultBrowser();  // "Chrome", "Edge", "Firefox", "Opera", else "IE"
    // The name GetDefaultBrowser gives for the desktop file of the default browser.
    static QString BrowserNameOfDesktopFile(const QString& desktopFile);
    static bool IsIEInstalled();
    static bool IsEdgeInstalled();
    static bool IsChromeInstalled();
    static bool OpenUrlInIE(const QString& address);  // the default browser: no IE here
    static bool OpenUrlInEdge(const QString& address);
    static bool OpenUrlInChrome(const QString& address);
    // The bytes of a form post: text in the code page.
    static QByteArray CreatePostDataElement(const QString& text);
    static std::optional<QImage> LoadBitmapFileToPng(const QString& path);
    static QImage GetScaledCenteredBitmap(const QImage& bitmap, int boxWidth, int boxHeight);

    // Network
    static bool IsNetworkPresent();  // an interface other than the loopback one is up
    static bool IsWinsockReady();
    static bool IsNetworkAvailable();
    static bool IsInternetConnected();  // a default route exists
    // Appends the IPv4 addresses of the interfaces that are up, loopback left out.
    static void GetLocalIPList(QStringList& list);
    static int GetAlivePort();
    static int IsAlivePort(int port);
    // The desktop's proxy settings (GNOME's through gsettings; "auto" mode sets AutoDetect and
    // AutoConfigUrl), else the environment's proxy variables; std::nullopt when neither exists.
    static std::optional<TIEProxyConfig> GetIEProxyConfig();
    static void ClearProxy(TProxyHttpClient& client);
    // proxyType 0: HTTP proxy, 1: SOCKS 4, 2: SOCKS 5. Blocks for up to client.TimeoutMs:
    // call it from a worker thread. On success the proxy stays set on client.
    static bool TestProxyConnection(TProxyHttpClient& client, int proxyType,
                                    const QString& testAddress, const QString& host,
                                    const QString& port, const QString& user,
                                    const QString& password);

    // The firewall: registers the program where the platform keeps a list of allowed programs
    // (Linux has none; the call is logged and does nothing).
    static void AddFirewallException(const QString& name, const QString& exePath);

    // Hand-over
    // Sends text to the window of windowClass (kind COPYDATA_CMDLINE); the frame carries its
    // length, so no terminating zero is sent. std::nullopt when no such window listens, else
    // its reply.
    static std::optional<qint64> SendCopyData(const QString& windowClass, const QByteArray& text);

    // Machine identity
    static QString GetMACAddress();
    static QString GetLocalComputerName();
    static QString GetPhysicalDriveUniqueIdInNTWithZeroRights();
};

// The copy-data kind of a handed-over command line.
constexpr quint32 COPYDATA_CMDLINE = 1307;
