/*
 * Takes a private file of limited size and turns its JSON into a TOneTimeInfo, or returns nothing
 * and puts the reason into error, which must not be null.
 */
#include "uCredentialFile.h"

#include "PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr std::size_t MaxCredentialBytes = 64 * 1024;

}  // namespace

std::optional<TOneTimeInfo> TakeCredentialFile(const QString& path, QString* error) {
    std::string why;
    // An empty path skips the file call and leaves why empty, so that case brings its own message.
    const auto text = path.isEmpty()
                          ? std::nullopt
                          : platform::files::takeOwnPrivateFile(
                                QFile::encodeName(path).toStdString(), MaxCredentialBytes, why);
    if (!text) {
        *error = path.isEmpty() ? QStringLiteral("not a private file of this user: ")
                                : QString::fromStdString(why);
        return std::nullopt;
    }
    // Text that is not a JSON object gives an empty object, and a missing or non-string field an
    // empty string, so a returned value does not mean the fields are filled.
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    return TOneTimeInfo{object.value(QStringLiteral("info1")).toString(),
                        object.value(QStringLiteral("info2")).toString(),
                        object.value(QStringLiteral("info3")).toString()};
}
