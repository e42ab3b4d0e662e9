#pragma once
// The skin's shared bitmaps, loaded once per process from the program's resources. Caption
// button bitmaps are strips of three states stacked top to bottom.

#include <QCursor>
#include <QImage>
#include <QString>

enum class TSkinBitmap {
    Close,
    Maximize,
    Restore,
    Minimize,
    StayOnTopOff,
    StayOnTopOn,
    MainMenu,
    TransparentBar,
    TransparentGrip,
};

// The resource name, such as "BMP_SYS_CLOSE".
QString SkinBitmapName(TSkinBitmap bitmap);
// Main thread only.
const QImage& SkinBitmap(TSkinBitmap bitmap);

// Decodes every skin bitmap on a worker thread while the program does other start-up work;
// SkinBitmap takes the decoded images from it. Waits for the worker when it goes.
class TSkinArtPreload {
public:
    TSkinArtPreload();
    ~TSkinArtPreload();
    TSkinArtPreload(const TSkinArtPreload&) = delete;
    TSkinArtPreload& operator=(const TSkinArtPreload&) = delete;
};

// The two cursors of dragging files: copy allowed, and nothing to drop here.
QCursor DragCopyCursor();
QCursor DragNoCursor();
