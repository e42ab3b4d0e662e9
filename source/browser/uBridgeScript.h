#pragma once
// Where the bridge is bound (the web application's origins) and the script that binds it.

#include <QString>
#include <QStringList>
#include <QUrl>

struct TProductUrlInfo;

// "scheme://host:port" of url, the port given even where it is the scheme's default; empty
// for an address without a host (about:blank, data:, file:).
QString BridgeOriginOf(const QUrl& url);

// The origins of the web application's own pages (its root and home page): https, or http on a
// loopback host where no other user's server listens; other and empty addresses count for
// nothing.
QStringList BridgeOrigins(const TProductUrlInfo& urls);

bool IsBridgeOrigin(const QUrl& url, const QStringList& origins);

// The script injected at document creation into the main world of every frame. It defines the
// bridge functions only where the frame's own address and its document's origin are one of
// origins, checks each call's count and types, and carries a matching call to the native side
// through prompt() with marker as its message and the call as its default value.
QString BridgeScriptSource(const QString& marker, const QStringList& origins);
