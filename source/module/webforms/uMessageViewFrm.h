#pragma once
// The memo and note viewers: one opened minimised flashes in the taskbar half a second after
// its first show, so an incoming memo or note is noticed.

#include <QImage>
#include <QList>
#include <QTimer>

#include "uFrmWebView.h"

class TFrmMessageView : public TFrmWebView {
    Q_OBJECT
public:
    static constexpr int FlashDelayMs = 500;

    TFrmMessageView(const QString& className, const WindowOptions& options, QWidget* owner);

protected:
    void DoAfterShowForm() override;

private:
    bool FShownOnce = false;
    QTimer FTimerFlashWindow;
};

class TFrmViewMemo : public TFrmMessageView {
    Q_OBJECT
public:
    TFrmViewMemo(const WindowOptions& options, QWidget* owner)
        : TFrmMessageView(QStringLiteral("TFrmViewMemo"), options, owner) {}
};

// A note whose popup name carries the icon key "vemblo_1" wears the first icon of the note's
// 32-pixel icon list.
class TFrmViewNote : public TFrmMessageView {
    Q_OBJECT
public:
    TFrmViewNote(const WindowOptions& options, QWidget* owner);

    static const QList<QImage>& ImageListIcon32();
};
