/*
 * Turns Tab presses and releases, seen by an application-wide event filter before their receivers
 * get them, into one static TFrmBase call that carries false on a press and true on a release.
 */
#include "uLocalKeyboardHook.h"

#include "uFrmBase.h"

#include <QCoreApplication>
#include <QKeyEvent>

TLocalKeyboardHook::TLocalKeyboardHook(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

TLocalKeyboardHook::~TLocalKeyboardHook() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TLocalKeyboardHook::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports Shift+Tab as Key_Backtab, so both codes are tested to cover either direction
        // of focus travel.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            TFrmBase::ChangeFormChildStyle(type == QEvent::KeyRelease);
        }
    }
    return QObject::eventFilter(watched, event);  // every key goes on unchanged
}
