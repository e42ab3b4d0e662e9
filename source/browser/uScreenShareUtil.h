#pragma once
// The sources a page may share: the displays, then the windows of other programs, and their
// previews, which the page loads through the "desktop-media" host.

#include "DesktopWindows.h"
#include "uBridgeImmediate.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

// What a "desktop-media" address asks for: the text after its last "&", "/", "=" or "\", cut
// before its first "."; the kind before the first "-", the decimal id after it (0 when it is no
// number).
struct TDesktopMediaRequest {
    QString Kind;
    quint64 Id = 0;

    bool operator==(const TDesktopMediaRequest&) const = default;
};
TDesktopMediaRequest ParseDesktopMediaUrl(const QString& url);

// Classes of the client's own screen-share windows, never offered for sharing.
inline const QStringList OwnScreenShareClasses{QStringLiteral("TFrmSelectScreen.UnicodeClass"),
                                               QStringLiteral("TFrmScreenShare.UnicodeClass")};

// True when window may be offered: shown, not minimised, wide, titled, an ordinary application
// window and none of the client's own screen-share windows (ownClass: the class of the client's
// window with that id, empty for other programs' windows).
bool IsShareableWindow(const platform::display::TopLevelWindow& window, const QString& ownClass);

class TScreenShareUtil {
public:
    // The class of the client's own window with a native id; empty for other windows.
    using TOwnWindowClass = std::function<QString(quint64 id)>;

    // windows: none where the display server cannot list other programs' windows.
    TScreenShareUtil(std::unique_ptr<platform::display::DesktopWindows> windows,
                     TOwnWindowClass ownClass);

    // Rows "screen:" + index, name, maker, model for every display, then "window:" + id, title,
    // id for every shareable window, topmost first. Remembers them: only listed sources have
    // previews.
    QList<TScreenSource> Sources();

    // Writes the preview of a listed source (kind "screen" or "window") to PreviewPath, scaled
    // into 500 x 500. False for an unlisted source, a closed window or a failed grab.
    bool GetPreview(const QString& kind, quint64 id);
    static QString PreviewPath(const QString& kind, quint64 id);

private:
    std::unique_ptr<platform::display::DesktopWindows> FWindows;
    TOwnWindowClass FOwnClass;
    QSet<quint64> FListedScreens;
    QSet<quint64> FListedWindows;
};

// The client's one instance (the X11 window list when Qt runs on X11; the client's own windows
// known by the open-window registry).
TScreenShareUtil& ScreenShareUtil();
