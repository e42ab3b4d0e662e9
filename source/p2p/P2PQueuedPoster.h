#pragma once
// A poster that queues each task to the thread of a QObject (the UI thread for a window). The
// object must outlive the P2P module that posts through it.

#include "uP2PFileWorkEvents.h"

class QObject;

TP2PFilePoster P2PQueuedPoster(QObject* context);
