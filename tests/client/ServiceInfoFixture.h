/*
 * Gives the client tests one filled-in service document, parsed anew from a literal at each call,
 * so a test can alter its object without affecting another. An altered object goes back to bytes
 * the way a server would send them, and the counters variant does both in one call.
 */
#pragma once
// A complete service-information file for the client tests.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// A syntax error in the literal would not fail here: the result would be an empty object.
inline QJsonObject CompleteFile() {
    return QJsonDocument::fromJson(R"({
        "Service": {"State": "Y", "Comments": "", "Type": "A"},
        "Update": {"InstallVer": 5, "CurrentCount": 12, "MustCount": 3},
        "PathInfo": {"Update": "http://h/update", "Skin": "http://h/skin/", "Etc": ""},
        "PathInfo_Public": {"Update": "ignored"},
        "Setting": {"CheckLogout": "Y"},
        "UrlInfo": {"Homepage": "http://h/home", "ServiceRoot": "http://h/svc/",
                    "NemrixRoot": "http://h/app", "FileRoot": "http://h/file",
                    "ResourceRoot": "http://h/res"},
        "Plugin_P2PFileGW": {"ServerIP": "10.0.0.9", "ServerPort": 55800},
        "Plugin_Rovinta": {"MainServerIP": "10.0.0.7", "MainServerPort": 7001,
                           "RelayServerPort": 7002},
        "UpdateFromMain": {"List": [{"Name": "launcher"}]}
    })")
        .object();
}

inline QByteArray Bytes(const QJsonObject& file) {
    return QJsonDocument(file).toJson();
}

// The complete file with the server's three update counters.
inline QByteArray ServiceInfoWithCounters(int installVer, int currentCount, int mustCount) {
    QJsonObject file = CompleteFile();
    // Assigning replaces the whole Update object, so no key but these three remains in it.
    file["Update"] = QJsonObject{
        {"InstallVer", installVer}, {"CurrentCount", currentCount}, {"MustCount", mustCount}};
    return Bytes(file);
}
