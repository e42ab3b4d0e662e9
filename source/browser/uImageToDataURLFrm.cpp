/*
 * The constructor builds the window and then loads one picture, from the clipboard or from a JPEG
 * file, depending on the kind. Loading yields two results: the JPEG bytes given to the base class
 * for the page, and the decoded FPicture for the preview. The preview label is placed by hand and
 * fitted again whenever its box is resized. An exception while loading is logged and leaves
 * Loaded() false.
 */
#include "uImageToDataURLFrm.h"

#include "uImageRules.h"
#include "uJpeg.h"
#include "uPlugin_lang.h"

#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

#include <exception>

WindowOptions TFrmImageToDataURL::ImageOptions() {
    WindowOptions options;
    options.Skinned = true;
    options.FormKeyName = QStringLiteral("app-imagetodataurl");
    options.DirectName = QStringLiteral("app-imagetodataurl:0");
    options.DesktopOwned = true;
    options.Activate = true;
    options.PlaceWindow = true;
    options.Registered = true;
    options.OwnerModal = false;
    options.KeepPosition = false;
    options.Cascade = false;
    options.ShowMinimize = false;
    options.ShowMaximize = false;
    options.KeyPreview = true;
    options.Width = 900;
    options.Height = 700;
    return options;
}

TFrmImageToDataURL::TFrmImageToDataURL(QWidget* owner, const QString& path, const QString& kind,
                                       const QString& windowName, TPageWindowHost host)
    : TFrmDataURLBase(ImageOptions(), owner, kind, windowName, QStringLiteral("ImageToDataURL"),
                      std::move(host)) {
    setObjectName(QStringLiteral("FrmImageToDataURL"));
    SetSkinCaption(
        kind == u"capture"
            ? GetPluginLangStr(QStringLiteral("8110"), QStringLiteral("캡쳐 이미지"))
            : GetPluginLangStr(QStringLiteral("8111"), QStringLiteral("클립보드 이미지")));
    FPreviewBox = new QWidget(PanelBase());
    FPreviewBox->setObjectName(QStringLiteral("PnlPreview"));
    FPreviewBox->setMinimumSize(150, 150);
    // The label is in no layout, so the box's resize events are watched to fit it again.
    FPreviewBox->installEventFilter(this);
    ImageMain = new QLabel(FPreviewBox);
    ImageMain->setObjectName(QStringLiteral("ImageMain"));
    // Lets the pixmap fill the label, so FitImage only has to set the label's geometry.
    ImageMain->setScaledContents(true);
    auto* layout = new QVBoxLayout(PanelBase());
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FPreviewBox, 1);
    layout->addWidget(BottomBar());
    SetupFormBounds(true);
    // Comes last because it uses the label and the preview box made above.
    LoadPicture(path);
}

void TFrmImageToDataURL::LoadPicture(const QString& path) {
    try {
        if (Kind() == u"clipboard") {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            // Without an image on the clipboard no JPEG is set and FPicture stays null, which
            // gives an empty preview.
            if (data != nullptr && data->hasImage()) {
                QImage picture =
                    qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32);
                const QSize limited = LimitedImageSize(picture.size());
                if (limited != picture.size()) {
                    // The limited size is already in proportion, so the aspect ratio is ignored to
                    // get exactly that size.
                    picture =
                        picture.scaled(limited, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                }
                SetJpeg(EncodeJpeg(picture, PastedImageQuality));
                FPicture = picture;
            }
        } else if (QFile file(path); file.exists()) {
            if (!file.open(QIODevice::ReadOnly)) {
                throw std::runtime_error("cannot read " + path.toStdString());
            }
            const QByteArray jpeg = file.readAll();
            // Closed before the removal below, as Windows does not delete a file that is still
            // open this way.
            file.close();
            // Decoded for the preview and as a check of the content. The page gets the file's own
            // bytes, so the picture loses no quality to a second encoding.
            FPicture = QImage::fromData(jpeg, "JPEG");
            if (FPicture.isNull()) {
                throw std::runtime_error("not a JPEG picture: " + path.toStdString());
            }
            SetJpeg(jpeg);
            // Removed only once the bytes were read, decoded and handed on; after an error the
            // file stays.
            QFile::remove(path);
        }
        ImageMain->setPixmap(QPixmap::fromImage(FPicture));
        FitImage();
        // Reached whenever nothing above threw, so also when there was no picture to load.
        FLoaded = true;
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral(" Create/Load Error: ") + QString::fromUtf8(error.what()));
    }
}

void TFrmImageToDataURL::FitImage() {
    if (FPicture.isNull()) {
        ImageMain->setGeometry(0, 0, 0, 0);
        return;
    }
    // The label is a child of the box, so the area computed from the box's rect() is already in
    // the label's coordinates.
    ImageMain->setGeometry(FitPreview(FPreviewBox->rect(), FPicture.size()).Area);
}

void TFrmImageToDataURL::ShowInFront() {
    ShowForm();
}

bool TFrmImageToDataURL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FPreviewBox && event->type() == QEvent::Resize) {
        FitImage();
    }
    // The event is only observed, and the base class decides whether it goes on to the box.
    return TFrmDataURLBase::eventFilter(watched, event);
}
