/*
 * Copies the transfer permissions, relay address, port, size limit and pacing out of the global
 * settings into one value; members not assigned here, such as the timeouts, keep their defaults.
 */
#include "uP2PFileSettings.h"

#include "uProductInfo.h"

TP2PFileSettings P2PFileSettingsFromMyInfo() {
    TP2PFileSettings settings;
    settings.UserUUID = MyInfo.UserUUID.toStdString();
    // Only an exact "Y" permits; "y" or an empty text turns the flag off, even where the struct's
    // default is true.
    settings.P2PFileUse = MyInfo.GpsP2PFileUse == QStringLiteral("Y");
    settings.P2PDirectUse = MyInfo.GpsP2PFileP2PUse == QStringLiteral("Y");
    settings.RelayUse = MyInfo.GpsP2PFileGWUse == QStringLiteral("Y");
    settings.RelayHost = PluginP2PFileGWInfo.ServerIP.toStdString();
    settings.RelayPort = PluginP2PFileGWInfo.ServerPort;
    settings.P2PPort = MyInfo.P2PPort;
    settings.MaxFileSize = MyInfo.GpsP2PFileSize;
    settings.Pacing.ChunkSizeDirect = MyInfo.P2PChunkSizeDirect;
    settings.Pacing.PauseDirectMs = MyInfo.P2PPauseDirect;
    settings.Pacing.ChunkSizeRelay = MyInfo.P2PChunkSizeRelay;
    settings.Pacing.PauseRelayMs = MyInfo.P2PPauseRelay;
    return settings;
}
