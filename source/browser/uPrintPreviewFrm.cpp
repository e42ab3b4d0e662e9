#include "uPrintPreviewFrm.h"

#include "uCommon_window.h"
#include "uGlobal.h"
#include "uPlugin_lang.h"

#include <QDir>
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
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <exception>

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
    connect(FView->page(), &QWebEnginePage::loadFinished, this, &TFrmPrintPreview::OnLoadFinished);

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
        LogEvent(QStringLiteral("PrintPreview LoadStart : ") + QString::number(FLoadCount));
        FView->load(QUrl::fromLocalFile(FDocument->fileName()));
    } catch (const std::exception& error) {
        LogEvent(FormClassName() + QStringLiteral(".LoadString : Error > ") +
                 QString::fromUtf8(error.what()));
        close();
    }
}

void TFrmPrintPreview::OnLoadFinished(bool ok) {
    if (!ok) {
        LogEvent(QStringLiteral("PrintPreview LoadError : ") + FView->url().toString());
        LblInfo->setText(GetPluginLangStr(QStringLiteral("4011"), QStringLiteral("실패")));
        FTimerClose.setInterval(5000);
        FTimerClose.start();
        return;
    }
    LogEvent(QStringLiteral("PrintPreview LoadEnd : ") + QString::number(FLoadCount));
    if (++FLoadCount == 1) {
        FTimerPrintHtml.start();
    }
}

void TFrmPrintPreview::PaintPages(QPrinter* printer) {
    // A PDF file is written by the browser itself, so that its text stays text; printers and
    // the preview get the pages as pictures.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty() &&
        printer->paintEngine() != nullptr && printer->paintEngine()->type() == QPaintEngine::Pdf) {
        QEventLoop written;
        connect(FView->page(), &QWebEnginePage::pdfPrintingFinished, &written,
                [&written](const QString&, bool success) { written.exit(success ? 0 : 1); });
        FView->page()->printToPdf(printer->outputFileName(), printer->pageLayout());
        if (written.exec() != 0) {
            LogEvent(FormClassName() + QStringLiteral(".Print : Error > cannot write ") +
                     printer->outputFileName());
        }
        return;
    }
    QEventLoop done;
    connect(FView, &QWebEngineView::printFinished, &done,
            [&done](bool success) { done.exit(success ? 0 : 1); });
    FView->print(printer);
    if (done.exec() != 0) {
        LogEvent(FormClassName() + QStringLiteral(".Print : Error > the document was not printed"));
    }
}

void TFrmPrintPreview::TimerPrintHtmlTimer() {
    FTimerClose.setInterval(5000);
    try {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer, this);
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
    hide();
    FTimerClose.start();
}

void TFrmPrintPreview::mousePressEvent(QMouseEvent* event) {
    CaptionMouseDown(event->button(), event->position().toPoint());
}
