#pragma once
// Which local file a "local:" or "localres:" address names, who may ask for it, and the type it
// is served as. Pure rules; the scheme handlers apply them.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The file an address of scheme names: the address must begin with scheme + ":///"; the query
// and fragment are cut before percent-decoding, so an encoded "?" stays part of the name.
// Linux paths keep their leading "/" ("local:///home/u/a.png" and "local:////home/u/a.png" both
// name "/home/u/a.png").
std::optional<QString> LocalUrlToPath(const QString& encodedUrl, const QString& scheme);

// True when initiator has the scheme, host and port of appRoot (the web application's address).
bool IsAppOrigin(const QUrl& initiator, const QUrl& appRoot);

// The canonical path of an existing file that lies under one of roots (each resolved the same
// way, so "..", "." and symbolic links cannot lead out); nothing otherwise.
std::optional<QString> FileUnderRoots(const QString& path, const QStringList& roots);

// The canonical path of an existing file that is one of files (each resolved the same way);
// nothing otherwise.
std::optional<QString> ChosenFile(const QString& path, const QStringList& files);

// The MIME type a local file is served as: the fixed image/style/script types first, then the
// system's database by extension, "application/octet-stream" when unknown. Types a browser would
// run as a document (HTML, SVG, XML) are served as "text/plain".
QString LocalFileMimeType(const QString& path);
