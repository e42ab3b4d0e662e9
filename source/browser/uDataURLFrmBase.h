#pragma once
// The base of the windows that hand a picture to a page as a JPEG data URL (the image window
// and the handwriting pad): the bottom bar with use, cancel and save, the hand-over through
// the page callback, the save dialog, and the half second the window stays on top.

#include "uFrmBase.h"
#include "uSaveDialogs.h"

#include <QByteArray>
#include <QPointer>
#include <QTimer>

class QLabel;
class QPushButton;
class QHBoxLayout;

class TFrmDataURLBase : public TFrmBase {
    Q_OBJECT
public:
    // The JPEG the window hands over; empty when there is no picture.
    const QByteArray& Jpeg() const { return FJpeg; }
    const QString& Kind() const { return FKind; }
    // The file the last use wrote.
    const QString& Path() const { return FPath; }

    // The use button: writes the JPEG into the "tmp" folder and calls the page callback for
    // the window named at creation, when it is still open and not the main window; then closes.
    void UseImage();
    // The save link: the save dialog, then the JPEG written where the user chose.
    void SaveImageAs();

    QPushButton* LblOK;
    QPushButton* LblCancel;
    QPushButton* LblSaveAs;

protected:
    // logName: the window's name in its log lines ("ImageToDataURL").
    TFrmDataURLBase(const WindowOptions& options, QWidget* owner, QString kind, QString windowName,
                    QString logName, TPageWindowHost host);

    // The bottom bar (56 pixels high); descendants add their own controls to its left.
    QWidget* BottomBar() const { return FBottomBar; }
    QHBoxLayout* BottomLayout() const { return FBottomLayout; }
    void SetJpeg(QByteArray jpeg) { FJpeg = std::move(jpeg); }
    // Brings the picture up to date before it is written (the pad renders its drawing).
    virtual void PrepareJpeg() {}
    // Stands on top for its first half second after showing.
    void DoBeforeShowForm() override;
    void DoAfterShowForm() override;
    void LogEvent(const QString& text) const;

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString NewTempPath() const;
    void ColourBottomBar();

    QString FKind;
    QString FWindowName;
    QString FLogName;
    TPageWindowHost FHost;
    QPointer<QWidget> FTarget;
    QByteArray FJpeg;
    QString FPath;
    QWidget* FBottomBar;
    QHBoxLayout* FBottomLayout;
    QTimer FTimerActive;
};
