#pragma once
// Numbered commands other programs of the desktop post to one of our windows (see
// WindowCommands.h), handed to a callback on the main thread.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class TWindowCommandFilter : public QObject, public QAbstractNativeEventFilter {
public:
    // Gives window the class name others find it by (again whenever its native window is made
    // anew or shown) and hands commands to the window to onCommand. Without an X11 display
    // nothing arrives.
    TWindowCommandFilter(QWidget* window, const QString& className,
                         std::function<void(int)> onCommand);
    ~TWindowCommandFilter() override;
    TWindowCommandFilter(const TWindowCommandFilter&) = delete;
    TWindowCommandFilter& operator=(const TWindowCommandFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyClass();

    QPointer<QWidget> FWindow;
    std::string FClassName;
    std::function<void(int)> FOnCommand;
};
