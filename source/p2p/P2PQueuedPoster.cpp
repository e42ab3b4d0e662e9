#include "P2PQueuedPoster.h"

#include <QMetaObject>
#include <QObject>

TP2PFilePoster P2PQueuedPoster(QObject* context) {
    return [context](std::function<void()> task) {
        QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
    };
}
