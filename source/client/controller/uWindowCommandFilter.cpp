/*
 * Gives a window a class name and turns native X11 messages for it into calls of a callback. An
 * event filter on the window renews the name, while a filter on the application sees the native
 * messages. Both are installed only on the xcb platform.
 */
#include "uWindowCommandFilter.h"

#include "WindowCommands.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

TWindowCommandFilter::TWindowCommandFilter(QWidget* window, const QString& className,
                                           std::function<void(int)> onCommand)
    : FWindow(window), FClassName(className.toStdString()), FOnCommand(std::move(onCommand)) {
    if (QGuiApplication::platformName() != u"xcb") {
        return;
    }
    // The toolkit writes its own class whenever it makes the native window.
    window->installEventFilter(this);
    ApplyClass();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TWindowCommandFilter::~TWindowCommandFilter() {
    // The application object may already be gone when the filter is destroyed.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void TWindowCommandFilter::ApplyClass() {
    // winId() would create the native window if there were none, so the name waits until one
    // exists.
    if (FWindow && FWindow->testAttribute(Qt::WA_WState_Created)) {
        platform::display::setWindowClass(FWindow->winId(), FClassName);
    }
}

bool TWindowCommandFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FWindow &&
        (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        ApplyClass();
    }
    // The event is only observed; the window still handles it itself.
    return false;
}

bool TWindowCommandFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // FWindow turns null by itself when the window is destroyed, so late messages are ignored.
    if (eventType != "xcb_generic_event_t" || !FWindow ||
        !FWindow->testAttribute(Qt::WA_WState_Created)) {
        return false;
    }
    if (const auto command = platform::display::commandOf(message, FWindow->winId())) {
        FOnCommand(static_cast<int>(*command));
        // True ends the handling of this message; Qt does not process it further.
        return true;
    }
    return false;
}
