/*
 * Polls the probe on a timer and emits StatusChanged only when the answer differs from the last
 * one.
 */
#include "uIPWatch.h"

#include "uCommon_network.h"

namespace {

bool HasNonLoopbackAddress() {
    QStringList addresses;
    TCommonClass::GetLocalIPList(addresses);
    return !addresses.isEmpty();
}

}  // namespace

TIPWatch::TIPWatch(TProbe probe, int intervalMs, QObject* parent)
    : QObject(parent), FProbe(probe ? std::move(probe) : TProbe(HasNonLoopbackAddress)) {
    FTimer.setInterval(intervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TIPWatch::Look);
}

void TIPWatch::SetActive(bool active) {
    if (active == Active()) {
        return;
    }
    if (!active) {
        FTimer.stop();
        // Stopping resets the state without a signal, so the next activation starts from offline.
        FOnline = false;
        return;
    }
    // Started before the look, so a StatusChanged handler already finds Active() true.
    FTimer.start();
    Look();
}

void TIPWatch::Look() {
    const bool online = FProbe();
    if (online != FOnline) {
        FOnline = online;
        emit StatusChanged();
    }
}
