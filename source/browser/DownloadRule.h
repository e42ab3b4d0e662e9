#pragma once
// How a browser download is named, where it may land, which file of the page it is, and the
// progress call the page receives.

#include <QString>

#include <optional>

// The name a download is saved under. The engine has decoded the suggested name once already,
// so it is not decoded again; only its last path component is kept, control and reserved
// characters are dropped and leading/trailing blanks and dots trimmed. A name left empty, "." or
// ".." becomes "download".
QString SafeDownloadName(const QString& suggested);

// folder + "/" + name when that path lies directly in folder (an existing folder); nothing else.
std::optional<QString> DownloadPathIn(const QString& folder, const QString& name);

// How the server marked a download: "inline;" (open after download, saved without asking) or
// "multi;" (one file of a multi-file download) in its Content-Disposition. An address outside
// the file server also counts as inline with "&ContentDisposition=inline".
struct TDownloadMarkers {
    bool Inline = false;
    bool Multi = false;
};
TDownloadMarkers DownloadMarkers(const QString& url, const QString& fileRoot,
                                 const QString& contentDisposition);
bool IsFileServerAddress(const QString& url, const QString& fileRoot);
// An inline download is saved without asking only when it comes from the file server's origin:
// the address marker alone never spares another server's file the save dialog.
bool SavesInlineWithoutAsking(const QString& url, const QString& fileRoot,
                              const TDownloadMarkers& markers);

// The page's id of the downloaded file: below fileRoot the second field from the end of the
// address split at "/" (the third for an inline or multi download), empty with fewer than three
// fields; any other address gives its text after the last "&", "/", "=" or "\".
QString DownloadFileId(const QString& url, const QString& fileRoot, bool inlineOrMulti);

// One progress report of a download; -1 for numbers not known.
struct TDownloadReport {
    QString WindowName;
    quint32 Id = 0;
    QString FileId;
    QString FullPath;
    bool Inline = false, Multi = false;
    bool Valid = false, InProgress = false, Complete = false, Cancelled = false;
    qint64 Speed = -1;
    int Percent = -1;
    qint64 TotalBytes = -1, ReceivedBytes = -1;
};

// The call "window.onDownloadUpdated(...)" with the report's 14 values, every text a script
// string literal.
QString DownloadUpdatedScript(const TDownloadReport& report);
