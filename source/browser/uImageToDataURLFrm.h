#pragma once
// TFrmImageToDataURL: previews a captured screen area (kind "capture") or the clipboard's
// picture (kind "clipboard") and, on the user's word, hands it to the page as a JPEG data URL.

#include "uDataURLFrmBase.h"

#include <QImage>

class QLabel;

class TFrmImageToDataURL : public TFrmDataURLBase {
    Q_OBJECT
public:
    // owner: the window the picture is for. A "capture" reads (and deletes) the JPEG file at
    // path; a "clipboard" takes the clipboard's picture.
    TFrmImageToDataURL(QWidget* owner, const QString& path, const QString& kind,
                       const QString& windowName, TPageWindowHost host);

    // The picture could be prepared (an empty clipboard still counts); shown only then.
    bool Loaded() const { return FLoaded; }
    const QImage& Picture() const { return FPicture; }
    // Shows the window in front with the foreground.
    void ShowInFront();

    QLabel* ImageMain;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static WindowOptions ImageOptions();
    void LoadPicture(const QString& path);
    void FitImage();

    QWidget* FPreviewBox;
    QImage FPicture;
    bool FLoaded = false;
};
