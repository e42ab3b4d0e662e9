#include "uCredentialFile.h"

#include "PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<TOneTimeInfo> TakeCredentialFile(const QString& path, QString* error) {
    if (path.isEmpty() || !platform::files::isOwnPrivateFile(path.toStdString())) {
        *error = QStringLiteral("not a private file of this user: ") + path;
        return std::nullopt;
    }
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray text = opened ? file.read(64 * 1024) : QByteArray();
    file.close();
    QFile::remove(path);
    if (!opened) {
        *error = QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    return TOneTimeInfo{object.value(QStringLiteral("info1")).toString(),
                        object.value(QStringLiteral("info2")).toString(),
                        object.value(QStringLiteral("info3")).toString()};
}
