/*
 * Lists the displays and shareable windows of the desktop and writes a preview picture of a listed
 * source to disk. Sources must run first: it fills the two sets of listed ids, and GetPreview
 * refuses a source outside them. ParseDesktopMediaUrl turns a page's address into the kind and id
 * that GetPreview and PreviewPath take. The shared instance holds the sets, so a new listing
 * replaces what the previous one allowed.
 */
#include "uScreenShareUtil.h"

#include "uCommon_image.h"
#include "uFrmBase.h"
#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int PreviewBox = 500;

// Where no window list exists the page still gets the displays; said once.
void LogDisplaysOnly() {
    static bool said = false;
    if (!said) {
        said = true;
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("Screen-share sources: this display server (%1) lists no "
                                      "windows of other programs; the list holds the displays only")
                           .arg(QGuiApplication::platformName()));
    }
}

QImage Grab(const QString& kind, quint64 id) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (kind == u"screen") {
        // The id is compared as quint64 before it is narrowed to an index, so a display removed
        // since the listing gives a null image. grabWindow(0) takes the whole display.
        return id < static_cast<quint64>(screens.size())
                   ? screens[static_cast<qsizetype>(id)]->grabWindow(0).toImage()
                   : QImage();
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->grabWindow(static_cast<WId>(id)).toImage() : QImage();
}

}  // namespace

TDesktopMediaRequest ParseDesktopMediaUrl(const QString& url) {
    qsizetype start = 0;
    for (const QChar separator : {u'&', u'/', u'=', u'\\'}) {
        // lastIndexOf gives -1 for a missing separator, which becomes 0, so text without
        // separators is taken whole.
        start = std::max(start, url.lastIndexOf(separator) + 1);
    }
    const QString name = url.mid(start).section(u'.', 0, 0);
    const qsizetype dash = name.indexOf(u'-');
    TDesktopMediaRequest request;
    // In ".../window-4194307.bmp" the name is "window-4194307", the kind "window" and the id
    // 4194307. A bare "screen" has no dash and keeps id 0, the first display; "screen-1-2" also
    // gets 0, since "1-2" is no number.
    request.Kind = dash < 0 ? name : name.left(dash);
    if (dash >= 0) {
        bool number = false;
        const quint64 id = name.mid(dash + 1).toULongLong(&number);
        request.Id = number ? id : 0;
    }
    return request;
}

// An empty ownClass passes, as the list holds no empty name. Windows of the client with other
// classes can be offered too.
bool IsShareableWindow(const platform::display::TopLevelWindow& window, const QString& ownClass) {
    return window.viewable && !window.minimized && window.width > 0 &&
           !QString::fromStdString(window.title).trimmed().isEmpty() && window.applicationWindow &&
           !OwnScreenShareClasses.contains(ownClass);
}

TScreenShareUtil::TScreenShareUtil(std::unique_ptr<platform::display::DesktopWindows> windows,
                                   TOwnWindowClass ownClass)
    : FWindows(std::move(windows)), FOwnClass(std::move(ownClass)) {}

QList<TScreenSource> TScreenShareUtil::Sources() {
    QList<TScreenSource> sources;
    FListedScreens.clear();
    FListedWindows.clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // The position in the screen list serves as the id, and Grab looks it up in the same list.
        sources << QStringList{QStringLiteral("screen:%1").arg(i), screens[i]->name(),
                               screens[i]->manufacturer(), screens[i]->model()};
        FListedScreens.insert(static_cast<quint64>(i));
    }
    const auto windows = FWindows ? FWindows->List() : std::nullopt;
    // No window lister and a lister that returns nothing usable end alike, with the displays
    // alone. An empty list is a valid answer and is not logged.
    if (!windows) {
        LogDisplaysOnly();
        return sources;
    }
    for (const platform::display::TopLevelWindow& window : *windows) {
        if (!IsShareableWindow(window, FOwnClass ? FOwnClass(window.id) : QString())) {
            continue;
        }
        const QString id = QString::number(window.id);
        sources << QStringList{QStringLiteral("window:") + id,
                               QString::fromStdString(window.title).trimmed(), id};
        // Windows skipped above stay out of the set, so GetPreview refuses them as well.
        FListedWindows.insert(window.id);
    }
    return sources;
}

bool TScreenShareUtil::GetPreview(const QString& kind, quint64 id) {
    // Each kind has its own set because a display index and a window id can be the same number.
    const bool listed = (kind == u"screen" && FListedScreens.contains(id)) ||
                        (kind == u"window" && FListedWindows.contains(id));
    if (!listed) {
        return false;
    }
    const QString path = PreviewPath(kind, id);
    // The old picture goes first, so a failed grab leaves no outdated preview behind.
    QFile::remove(path);
    const QImage grabbed = Grab(kind, id);
    if (grabbed.isNull()) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("TScreenShareUtil.GetPreview Error: no picture of %1 %2")
                           .arg(kind)
                           .arg(id));
        return false;
    }
    const QImage preview = TCommonClass::GetScaledCenteredBitmap(grabbed, PreviewBox, PreviewBox)
                               .convertToFormat(QImage::Format_ARGB32);
    if (!QDir().mkpath(QFileInfo(path).path()) || !preview.save(path, "BMP")) {
        LogThread->Log(QStringLiteral("EVENT"),
                       QStringLiteral("TScreenShareUtil.GetPreview Error: cannot write ") + path);
        return false;
    }
    return true;
}

// The base path is joined without a separator and must end in one. Kind "screen" with id 0 gives
// "tmp/screen-0.bmp" under it.
QString TScreenShareUtil::PreviewPath(const QString& kind, quint64 id) {
    return AppInfo.LocalAppDataPath + QStringLiteral("tmp/%1-%2.bmp").arg(kind).arg(id);
}

TScreenShareUtil& ScreenShareUtil() {
    // The platform is read once, at the first call, so the QGuiApplication must exist by then.
    static TScreenShareUtil util(QGuiApplication::platformName() == u"xcb"
                                     ? platform::display::makeX11DesktopWindows()
                                     : nullptr,
                                 [](quint64 id) {
                                     for (const TFrmBase* form : TFrmBase::OpenForms()) {
                                         // internalWinId gives 0 for a form without a native
                                         // window, where winId would create one.
                                         if (form->internalWinId() == static_cast<WId>(id)) {
                                             return form->GetUnicodeClassName();
                                         }
                                     }
                                     return QString();
                                 });
    return util;
}
