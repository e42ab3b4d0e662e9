#pragma once
// Where the client asks for the service information, and whether its clients speak https.

#include <QString>

// The address of the service-information file: the machine setting "ServiceInfoUrl" (REG_SZ, an
// http or https address) of HKLM "Software\Zephlor" when set, else port 7880 of the host named by
// $NEMRIX_SERVER_HOST (127.0.0.1 when unset), which may name another port as "host:port". Plain
// HTTP only for a loopback host; any other is asked over https.
QString GetServiceInfoUrl();

// Whether GetServiceInfoUrl() is an https address; read once, on the first call, so that a
// program that never asks (a second start) never opens the machine hive.
bool UseHttps();
