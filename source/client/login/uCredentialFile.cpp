/*
 * Turns a hand-over file into three one-time texts, with takePrivateFile given the expected name
 * prefix and a size limit.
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
    // An empty path never reaches takePrivateFile and gets its own message.
    const auto text = path.isEmpty()
                          ? std::nullopt
                          : platform::files::takePrivateFile(QFile::encodeName(path).toStdString(),
                                                             platform::files::LoginHandOverPrefix,
                                                             MaxCredentialBytes, why);
    if (!text) {
        *error = path.isEmpty() ? QStringLiteral("no hand-over file named")
                                : QString::fromStdString(why);
        return std::nullopt;
    }
    // Text that is no JSON object gives an empty object here, and a missing or non-text value an
    // empty string. A result can therefore hold three empty texts without error being set.
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    return TOneTimeInfo{object.value(QStringLiteral("info1")).toString(),
                        object.value(QStringLiteral("info2")).toString(),
                        object.value(QStringLiteral("info3")).toString()};
}
