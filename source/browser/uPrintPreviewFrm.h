#pragma once
// TFrmPrintPreview: the small box "preparing to print" that lays out a text or HTML from the
// page in a hidden browser, opens the print preview (from which the user prints) enlarged to
// the work area, and closes itself a while after.

#include "uFrmBase.h"

#include <QTimer>

class QLabel;
class QPrinter;
class QPrintPreviewDialog;
class QTemporaryFile;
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
    void OnLoadFinished(bool ok);
    void PaintPages(QPrinter* printer);
    void LogEvent(const QString& text) const;

    QString FHtml;
    int FLoadCount = 0;
    QWebEngineView* FView;
    QTemporaryFile* FDocument = nullptr;
    QPrintPreviewDialog* FPreview = nullptr;
    QTimer FTimerPrint, FTimerPrintHtml, FTimerClose;
};
