#pragma once
// TFrmPrintPreview: the small box "preparing to print" that lays out a text or HTML from the
// page in a hidden browser, opens the print preview (from which the user prints) enlarged to
// the work area, and closes itself a while after.

#include "uFrmBase.h"

#include <QTimer>

#include <chrono>

class QLabel;
class QPrinter;
class QPrintPreviewDialog;
class QTemporaryFile;
class QWebEngineLoadingInfo;
class QWebEngineView;

// Plain text as the HTML that is printed: every CR LF becomes "<br>".
QString PrintTextToHtml(const QString& text);

class TFrmPrintPreview : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmPrintPreview(QWidget* owner);
    ~TFrmPrintPreview() override;

    void PrintText(const QString& text);
    // An empty HTML closes the window at once.
    void PrintHtml(const QString& html);

    QLabel* LblInfo;
    // The preview while it is open; nullptr before and after.
    QPrintPreviewDialog* PreviewDialog() const { return FPreview; }

signals:
    void PreviewShown();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    static WindowOptions PrintOptions();
    void TimerPrintTimer();
    void TimerPrintHtmlTimer();
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void PaintPages(QPrinter* printer);
    // Runs the browser's print into printer and waits for its answer, at most PrintAnswerLimit;
    // true when it printed.
    bool PrintThroughBrowser(QPrinter* printer);
    void LogEvent(const QString& text) const;

    // How long the browser may take to print the document once.
    static constexpr std::chrono::seconds PrintAnswerLimit{30};

    QString FHtml;
    int FLoadCount = 0;
    // A print of the browser is under way: it takes one at a time and drops a second without a
    // word, so none is started before the last one answered.
    bool FPrinting = false;
    QWebEngineView* FView;
    QTemporaryFile* FDocument = nullptr;
    QPrintPreviewDialog* FPreview = nullptr;
    QTimer FTimerPrint, FTimerPrintHtml, FTimerClose;
};
