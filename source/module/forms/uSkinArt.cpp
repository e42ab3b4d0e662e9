/*
 * Loads the skin's images and cursors from the compiled-in resources and caches the bitmaps. A
 * preload object may start a worker that decodes the bitmaps; the first SkinBitmap call after that
 * waits for it and moves its results into the cache. The two sides share only a future, and the
 * cache itself is touched by SkinBitmap alone, without a lock. Bitmaps not yet cached are loaded
 * on demand.
 */
#include "uSkinArt.h"

#include <QMap>
#include <QPixmap>

#include <future>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the unnamed
// one.
static void InitSkinResources() {
    Q_INIT_RESOURCE(skin);
}

namespace {

QImage LoadResource(const QString& name) {
    // A local static is initialised once, even when the worker and the main thread arrive
    // together.
    static const bool initialised = (InitSkinResources(), true);
    (void)initialised;
    QImage image(QStringLiteral(":/skin/") + name + QStringLiteral(".png"));
    // A resource that cannot be read stays a null image through the conversion.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

using TSkinBitmaps = QMap<TSkinBitmap, QImage>;

constexpr TSkinBitmap AllSkinBitmaps[] = {
    TSkinBitmap::Close,    TSkinBitmap::Maximize,       TSkinBitmap::Restore,
    TSkinBitmap::Minimize, TSkinBitmap::StayOnTopOff,   TSkinBitmap::StayOnTopOn,
    TSkinBitmap::MainMenu, TSkinBitmap::TransparentBar, TSkinBitmap::TransparentGrip,
};

std::future<TSkinBitmaps>& Preloading() {
    static std::future<TSkinBitmaps> preloading;
    return preloading;
}

}  // namespace

TSkinArtPreload::TSkinArtPreload() {
    // The async policy forces a real thread; the default one could put the work off until get is
    // called.
    Preloading() = std::async(std::launch::async, [] {
        TSkinBitmaps images;
        for (const TSkinBitmap bitmap : AllSkinBitmaps) {
            images.insert(bitmap, LoadResource(SkinBitmapName(bitmap)));
        }
        return images;
    });
}

TSkinArtPreload::~TSkinArtPreload() {
    // No longer valid once SkinBitmap has taken the images; then there is nothing to wait for.
    if (Preloading().valid()) {
        Preloading().wait();
        Preloading() = {};
    }
}

QString SkinBitmapName(TSkinBitmap bitmap) {
    switch (bitmap) {
        case TSkinBitmap::Close:
            return QStringLiteral("BMP_SYS_CLOSE");
        case TSkinBitmap::Maximize:
            return QStringLiteral("BMP_SYS_MAXIMIZE");
        case TSkinBitmap::Restore:
            return QStringLiteral("BMP_SYS_RESTORE");
        case TSkinBitmap::Minimize:
            return QStringLiteral("BMP_SYS_MINIMIZE");
        case TSkinBitmap::StayOnTopOff:
            return QStringLiteral("BMP_SYS_STAYONTOP_OFF");
        case TSkinBitmap::StayOnTopOn:
            return QStringLiteral("BMP_SYS_STAYONTOP_ON");
        case TSkinBitmap::MainMenu:
            return QStringLiteral("BMP_SYS_MAINMENU");
        case TSkinBitmap::TransparentBar:
            return QStringLiteral("BMP_SYS_TRANSPARENTBAR");
        case TSkinBitmap::TransparentGrip:
            return QStringLiteral("BMP_SYS_TRANSPARENTGRIP");
    }
    return {};
}

const QImage& SkinBitmap(TSkinBitmap bitmap) {
    static TSkinBitmaps loaded;
    if (Preloading().valid()) {
        // get blocks until the worker is done and leaves the future invalid, so this merge happens
        // once per preload.
        loaded.insert(Preloading().get());
    }
    auto it = loaded.find(bitmap);
    if (it == loaded.end()) {
        it = loaded.insert(bitmap, LoadResource(SkinBitmapName(bitmap)));
    }
    return *it;
}

// Built on each call and left out of the preload: a QPixmap belongs to the GUI thread. The hot
// spot is the top left corner.
QCursor DragCopyCursor() {
    return QCursor(QPixmap::fromImage(LoadResource(QStringLiteral("CUR_DRAG_COPY"))), 0, 0);
}

QCursor DragNoCursor() {
    return QCursor(QPixmap::fromImage(LoadResource(QStringLiteral("CUR_DRAG_NO"))), 0, 0);
}
