#pragma once
// What a transfer reads of the settings: a copy taken on the UI thread when the job starts, so
// that transfer threads never touch MyInfo.

#include "uProductInfo.h"

#include <cstdint>
#include <string>

// The waits that keep a transfer from saturating the link. All zero turns pacing off.
struct TP2PFilePacing {
    int StepPauseDirectMs = 10;
    int StepPauseRelayMs = 50;
    int ReceiveWaitDirectMs = 10;
    int ReceiveWaitRelayMs = 300;
    int NotifyPauseMs = 1;
    std::int64_t ChunkSizeDirect = 10485760;
    int PauseDirectMs = 10;
    std::int64_t ChunkSizeRelay = 1048576;
    int PauseRelayMs = 300;
    int EndLingerMs = 1000;
    int ListenerTurnMs = 10;

    static TP2PFilePacing Off() {
        TP2PFilePacing off;
        off.StepPauseDirectMs = off.StepPauseRelayMs = 0;
        off.ReceiveWaitDirectMs = off.ReceiveWaitRelayMs = 0;
        off.NotifyPauseMs = off.PauseDirectMs = off.PauseRelayMs = 0;
        off.EndLingerMs = off.ListenerTurnMs = 0;
        return off;
    }
};

struct TP2PFileSettings {
    std::string UserUUID;
    bool P2PFileUse = false;   // GpsP2PFileUse "Y"
    bool P2PDirectUse = true;  // GpsP2PFileP2PUse "Y"
    bool RelayUse = true;      // GpsP2PFileGWUse "Y"
    std::string RelayHost;     // PluginP2PFileGWInfo.ServerIP
    int RelayPort = 0;         // PluginP2PFileGWInfo.ServerPort
    int P2PPort = P2PFileDefaultPort;
    std::string ListenAddress = "0.0.0.0";
    TP2PFilePacing Pacing;
    std::int64_t MaxSegmentLength = 2147483647;
    int DirectConnectTimeoutMs = 2000;
    int RelayConnectTimeoutMs = 5000;
    // A direct peer or a listener connection must show its first header within this time, so
    // that a wrong host or a silent stranger cannot hold a transfer or a listener thread.
    int FirstHeaderTimeoutMs = 5000;
    int MaxListenerConnections = 32;
    // GpsP2PFileSize: the most bytes one send may bring, so one file too (0: no limit).
    std::int64_t MaxFileSize = 0;

    bool RelayPermitted() const { return RelayUse && !RelayHost.empty() && RelayPort > 0; }
};

// The snapshot of MyInfo and PluginP2PFileGWInfo; call it on the UI thread.
TP2PFileSettings P2PFileSettingsFromMyInfo();
