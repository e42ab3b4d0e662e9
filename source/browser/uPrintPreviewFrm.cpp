#include "uPrintPreviewFrm.h"

#include "uCommon_window.h"
#include "uGlobal.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"

#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <exception>
#include <memory>

namespace {

// The browser paints every page as a picture at the printer's resolution: enough for print,
// and a sixteenth of the pixels of the printer's highest resolution.
constexpr int PrintResolution = 300;

// The preview is held back by the application lock with its window: made while the lock is on,
// it stays hidden; shown when the lock comes, it hides; either way it shows with its window at
// the unlock. Hiding it for the lock must not end its modal loop, which QDialog's hide does.
class THeldPreviewDialog : public QPrintPreviewDialog {
public:
    THeldPreviewDialog(QPrinter* printer, QWidget* owner) : QPrintPreviewDialog(printer, owner) {
        owner->installEventFilter(this);
    }

    void setVisible(bool visible) override {
        if (visible && MyInfo.IsAppLocked) {
            Hold();
            return;
        }
        QPrintPreviewDialog::setVisible(visible);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent()) {
            if (event->type() == QEvent::Hide && MyInfo.IsAppLocked) {
                Hold();
            } else if (event->type() == QEvent::Show && FHeld && !MyInfo.IsAppLocked) {
                FHeld = false;
                show();
            }
        }
        return QPrintPreviewDialog::eventFilter(watched, event);
    }

private:
    void Hold() {
        FHeld = true;
        if (isVisible()) {
            QWidget::setVisible(false);
        }
    }

    bool FHeld = false;
};

}  // namespace

QString PrintTextToHtml(const QString& text) {
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
}

WindowOptions TFrmPrintPreview::PrintOptions() {
    WindowOptions options;
    options.Skinned = false;
    options.FormKeyName = QStringLiteral("app-printpreview");
    options.DirectName = QStringLiteral("app-printpreview:0");
    options.DesktopOwned = false;
    options.Activate = false;
    options.OwnerModal = false;
    options.KeepPosition = false;
    options.Cascade = false;
    options.PlaceWindow = true;
    options.Registered = true;
    options.Sizeable = false;
    options.FixedSize = true;
    options.ShowMinimize = false;
    options.ShowMaximize = false;
    options.Width = 233;
    options.Height = 48;
    return options;
}

TFrmPrintPreview::TFrmPrintPreview(QWidget* owner) : TFrmBase(PrintOptions(), owner) {
    setObjectName(QStringLiteral("FrmPrintPreview"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(Options().Width, Options().Height);
    SetOwnPanelLayout(true);
    QPalette border = palette();
    border.setColor(QPalette::Window, SchemeColor(11));
    setPalette(border);
    setAutoFillBackground(true);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(PanelBase());
    auto* layout = new QVBoxLayout(PanelBase());
    LblInfo = new QLabel(GetPluginLangStr(QStringLiteral("4055"), QStringLiteral("인쇄 준비 중")),
                         PanelBase());
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    LblInfo->setAlignment(Qt::AlignCenter);
    LblInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(LblInfo);
    SetSkinCaption(GetPluginLangStr(QStringLiteral("3714"), QStringLiteral("인쇄")));

    // The document is laid out in a browser of its own that never shows: no bridge, and the
    // page's HTML reaches no other local file.
    FView = new QWebEngineView();
    FView->resize(800, 600);
    FView->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                                            false);
    FView->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                            false);
    connect(FView->page(), &QWebEnginePage::loadingChanged, this,
            &TFrmPrintPreview::OnLoadingChanged);

    for (QTimer* timer : {&FTimerPrint, &FTimerPrintHtml, &FTimerClose}) {
        timer->setSingleShot(true);
        timer->setInterval(500);
    }
    connect(&FTimerPrint, &QTimer::timeout, this, &TFrmPrintPreview::TimerPrintTimer);
    connect(&FTimerPrintHtml, &QTimer::timeout, this, &TFrmPrintPreview::TimerPrintHtmlTimer);
    connect(&FTimerClose, &QTimer::timeout, this, &QWidget::close);
    SetupFormBounds(false);
    TCommonClass::CenterWindowOn(this, owner);
}

TFrmPrintPreview::~TFrmPrintPreview() {
    delete FView;
}

void TFrmPrintPreview::LogEvent(const QString& text) const {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

void TFrmPrintPreview::PrintText(const QString& text) {
    PrintHtml(PrintTextToHtml(text));
}

void TFrmPrintPreview::PrintHtml(const QString& html) {
    FHtml = html;
    FTimerPrint.start();
}

void TFrmPrintPreview::TimerPrintTimer() {
    if (FHtml.isEmpty()) {
        close();
        return;
    }
    try {
        // Through a file: the browser takes inline content only up to 2 MB.
        FDocument =
            new QTemporaryFile(QDir::tempPath() + QStringLiteral("/print-XXXXXX.html"), this);
        const QByteArray bytes = FHtml.toUtf8();
        if (!FDocument->open() || FDocument->write(bytes) != bytes.size() || !FDocument->flush()) {
            throw std::runtime_error("cannot write the document: " +
                                     FDocument->errorString().toStdString());
        }
        FView->load(QUrl::fromLocalFile(FDocument->fileName()));
    } catch (const std::exception& error) {
        LogEvent(FormClassName() + QStringLiteral(".LoadString : Error > ") +
                 QString::fromUtf8(error.what()));
        close();
    }
}

void TFrmPrintPreview::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            LogEvent(QStringLiteral("PrintPreview LoadStart : ") + QString::number(FLoadCount));
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // A document that came with an HTTP error status has still loaded.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                break;
            }
            [[fallthrough]];
        case QWebEngineLoadingInfo::LoadStoppedStatus: {
            const QString number = QString::number(info.errorCode());
            LogEvent(QStringLiteral("PrintPreview LoadError : ") + number + QStringLiteral(" : ") +
                     info.errorString());
            LblInfo->setText(GetPluginLangStr(QStringLiteral("4011"), QStringLiteral("실패")) +
                             QStringLiteral(" - ") + number);
            // An open preview holds the window until it ends, and closes it after.
            if (FPreview == nullptr) {
                FTimerClose.setInterval(5000);
                FTimerClose.start();
            }
            return;
        }
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            break;
    }
    LogEvent(QStringLiteral("PrintPreview LoadEnd : ") + QString::number(FLoadCount) +
             QStringLiteral(" : ") + QString::number(info.errorCode()));
    if (++FLoadCount == 1) {
        FTimerPrintHtml.start();
    }
}

void TFrmPrintPreview::PaintPages(QPrinter* printer) {
    if (FPrinting) {
        LogEvent(FormClassName() +
                 QStringLiteral(".Print : Error > the last print has not ended yet"));
        return;
    }
    // The preview takes no clicks meanwhile: a print or a page setup asked for now would start
    // a second print.
    if (FPreview != nullptr) {
        FPreview->setEnabled(false);
    }
    if (!PrintThroughBrowser(printer) && FPrinting && FPreview != nullptr) {
        // No answer: the preview cannot show or print the document; it closes once its own
        // loop runs again.
        QMetaObject::invokeMethod(FPreview, &QDialog::reject, Qt::QueuedConnection);
    }
    if (FPreview != nullptr) {
        FPreview->setEnabled(true);
    }
}

bool TFrmPrintPreview::PrintThroughBrowser(QPrinter* printer) {
    enum TAnswer { Printed, Failed, NoAnswer };
    QEventLoop waiting;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &waiting, [&waiting] { waiting.exit(NoAnswer); });
    FPrinting = true;
    // A PDF file is written by the browser itself, so that its text stays text; printers and
    // the preview get the pages as pictures.
    const bool pdfFile =
        printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty() &&
        printer->paintEngine() != nullptr && printer->paintEngine()->type() == QPaintEngine::Pdf;
    if (pdfFile) {
        connect(FView->page(), &QWebEnginePage::pdfPrintingFinished, &waiting,
                [&waiting](const QString&, bool ok) { waiting.exit(ok ? Printed : Failed); });
        FView->page()->printToPdf(printer->outputFileName(), printer->pageLayout());
    } else {
        connect(FView, &QWebEngineView::printFinished, &waiting,
                [&waiting](bool ok) { waiting.exit(ok ? Printed : Failed); });
        FView->print(printer);
    }
    limit.start(PrintAnswerLimit);
    const int answer = waiting.exec();
    if (answer == NoAnswer && !pdfFile) {
        // The browser may still paint into the printer from a thread of its own.
        connect(
            FView, &QWebEngineView::printFinished, this, [this](bool) { FPrinting = false; },
            Qt::SingleShotConnection);
    } else {
        FPrinting = false;
    }
    if (answer == Printed) {
        return true;
    }
    LogEvent(FormClassName() + QStringLiteral(".Print : Error > ") +
             (answer == Failed ? QStringLiteral("the document was not printed to ")
                               : QStringLiteral("no answer from the browser within %1 s for ")
                                     .arg(PrintAnswerLimit.count())) +
             (pdfFile ? printer->outputFileName() : QStringLiteral("the printer")));
    return false;
}

void TFrmPrintPreview::TimerPrintHtmlTimer() {
    // Closing the window under its own preview would free the preview twice.
    FTimerClose.stop();
    FTimerClose.setInterval(5000);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setResolution(PrintResolution);
    try {
        THeldPreviewDialog preview(printer.get(), this);
        preview.setObjectName(QStringLiteral("PrintPreviewDialog"));
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                &TFrmPrintPreview::PaintPages);
        // Large: the work area of its screen less 30 pixels on every side.
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        preview.setGeometry(screen->availableGeometry().adjusted(30, 30, -30, -30));
        FPreview = &preview;
        QTimer::singleShot(0, this, [this] { emit PreviewShown(); });
        preview.exec();
        FPreview = nullptr;
    } catch (const std::exception& error) {
        FPreview = nullptr;
        LogEvent(FormClassName() + QStringLiteral(".Print : Error > ") +
                 QString::fromUtf8(error.what()));
    }
    if (FPrinting) {
        // Still held by a print that did not answer: freed when it does, or never.
        connect(
            FView, &QWebEngineView::printFinished, FView,
            [held = printer.release()](bool) { delete held; }, Qt::SingleShotConnection);
    }
    hide();
    FTimerClose.start();
}

void TFrmPrintPreview::mousePressEvent(QMouseEvent* event) {
    CaptionMouseDown(event->button(), event->position().toPoint());
}
