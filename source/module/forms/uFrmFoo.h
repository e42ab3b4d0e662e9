#pragma once
// TFrmFoo: re-activates a chosen window 300 ms after another one closed, instead of whatever
// the window manager picks. One for the whole process.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class TFrmFoo : public QObject {
    Q_OBJECT
public:
    static constexpr int DelayMs = 300;
    static TFrmFoo& Instance();

    // Nothing for a missing or minimised target; the first request of a pending period wins.
    void ActivateWindowLater(QWidget* Target);
    void CancelActivateWindow();
    bool Pending() const { return FTimerActiveWindow.isActive(); }

private:
    TFrmFoo();
    void DoActiveWindow();

    QTimer FTimerActiveWindow;
    QPointer<QWidget> FTarget;
};
