// Browsers: the desktop's default one, the installed ones, and opening addresses in them.
// Only http and https addresses leave the program, each as one argument.

#include "uCommon_browser.h"
#include "uPathText.h"

#include "CodePage.h"
#include "Process.h"

#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr std::chrono::milliseconds XdgSettingsWait{3000};

QString DefaultBrowserDesktopFile() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-settings"));
    if (tool.isEmpty()) {
        return {};
    }
    const auto result = platform::process::run(
        {QStringToPath(tool), {"get", "default-web-browser"}}, XdgSettingsWait);
    if (!result || result->exitCode != 0) {
        return {};
    }
    return QString::fromStdString(result->output).trimmed();
}

// The web address as one safe argument, or empty when it is not an http or https address.
QString WebAddressArgument(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return {};
    }
    return url.toString(QUrl::FullyEncoded);
}

bool StartBrowser(const QString& program, const QString& address) {
    const QString argument = WebAddressArgument(address);
    if (program.isEmpty() || argument.isEmpty()) {
        return false;
    }
    return platform::process::start({QStringToPath(program), {argument.toStdString()}}).has_value();
}

QString EdgeProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("microsoft-edge"));
}

// Chrome's family: Google Chrome, else Chromium.
QString ChromeProgram() {
    for (const char* name : {"google-chrome", "google-chrome-stable", "chromium"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(name));
        if (!program.isEmpty()) {
            return program;
        }
    }
    return {};
}

}  // namespace

QString TCommonClass::BrowserNameOfDesktopFile(const QString& desktopFile) {
    static const std::pair<const char*, const char*> names[] = {
        {"google-chrome.desktop", "Chrome"}, {"chromium.desktop", "Chrome"},
        {"microsoft-edge.desktop", "Edge"},  {"firefox.desktop", "Firefox"},
        {"firefox-esr.desktop", "Firefox"},  {"opera.desktop", "Opera"},
    };
    for (const auto& [file, name] : names) {
        if (desktopFile == QLatin1String(file)) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("IE");
}

QString TCommonClass::GetDefaultBrowser() {
    return BrowserNameOfDesktopFile(DefaultBrowserDesktopFile());
}

bool TCommonClass::IsIEInstalled() {
    return false;
}

bool TCommonClass::IsEdgeInstalled() {
    return !EdgeProgram().isEmpty();
}

bool TCommonClass::IsChromeInstalled() {
    return !ChromeProgram().isEmpty();
}

// There is no Internet Explorer here: the address goes to the desktop's default browser.
bool TCommonClass::OpenUrlInIE(const QString& address) {
    return StartBrowser(QStandardPaths::findExecutable(QStringLiteral("xdg-open")), address);
}

bool TCommonClass::OpenUrlInEdge(const QString& address) {
    return StartBrowser(EdgeProgram(), address);
}

bool TCommonClass::OpenUrlInChrome(const QString& address) {
    return StartBrowser(ChromeProgram(), address);
}

QByteArray TCommonClass::CreatePostDataElement(const QString& text) {
    return QByteArray::fromStdString(platform::codepage::fromUtf8(text.toStdString()));
}
