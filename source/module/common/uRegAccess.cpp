/*
 * Carries out registry access for the settings routines in two layers. RegRoutine opens a key
 * below the settings root and logs failures under its name; the RegKey it returns converts between
 * Qt types and raw registry values. Typed reads pass through readOfType, which turns a wrong kind
 * into a logged absence. RegKey itself lets exceptions through, so its calls belong inside
 * RegRoutine::run, as the one-value routines at the end show.
 */
#include "uRegAccess.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>

#include "uGlobal.h"

namespace reg = platform::registry;

namespace {

const QString kSettingsRoot = QStringLiteral("Software\\Zephlor");

// Used for log texts; the return after the switch covers a number outside the enumeration.
QString kindName(reg::ValueType type) {
    switch (type) {
        case reg::ValueType::String:
            return QStringLiteral("REG_SZ");
        case reg::ValueType::Binary:
            return QStringLiteral("REG_BINARY");
        case reg::ValueType::Dword:
            return QStringLiteral("REG_DWORD");
        case reg::ValueType::Qword:
            return QStringLiteral("REG_QWORD");
    }
    return QStringLiteral("unknown");
}

}  // namespace

std::string toStd(const QString& text) {
    return text.toStdString();
}

bool IsSafeKeyName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'\\') && name != u"." && name != u"..";
}

// The split keeps empty parts, so a doubled, leading or trailing separator is refused, and so is
// an empty path, which splits into one empty name.
bool IsSafeKeyPath(const QString& path) {
    const QStringList names = path.split(u'\\');
    return std::all_of(names.begin(), names.end(), IsSafeKeyName);
}

// The empty case avoids a trailing separator; "User" gives "Software\Zephlor\User".
QString settingsKeyPath(const QString& subPath) {
    return subPath.isEmpty() ? kSettingsRoot : kSettingsRoot + u'\\' + subPath;
}

// The returned RegKey keeps a pointer to this routine for its log lines, so the routine must
// outlive the key. A failure that raises is logged with its reason as well; both ways end in
// nullopt.
std::optional<RegKey> RegRoutine::openKey(const QString& subPath) const {
    try {
        auto key = reg::Key::open(reg::Root::CurrentUser, toStd(settingsKeyPath(subPath)), true);
        if (key)
            return RegKey(std::move(*key), *this);
    } catch (const std::exception& failure) {
        logEvent(QStringLiteral("TTntRegistry %1 - OpenKey Failed").arg(name_));
        logFailure(failure);
        return std::nullopt;
    }
    logEvent(QStringLiteral("TTntRegistry %1 - OpenKey Failed").arg(name_));
    return std::nullopt;
}

void RegRoutine::logEvent(const QString& text) const {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

void RegRoutine::logFailure(const std::exception& failure) const {
    // Both texts go into one arg call, so a "%1" inside the failure message is not taken for a
    // placeholder.
    logEvent(QStringLiteral("TRegInfo %1 - %2").arg(name_, QString::fromUtf8(failure.what())));
}

bool RegKey::exists(const QString& name) const {
    return key_.valueExists(toStd(name));
}

std::optional<reg::Value> RegKey::readOfType(const QString& name, reg::ValueType type) const {
    auto value = key_.readValue(toStd(name));
    if (!value)
        return std::nullopt;
    // Without this check the bytes of one kind would be read as another, such as a number as text.
    if (value->type != type) {
        routine_->logEvent(QStringLiteral("TRegInfo %1 - value \"%2\" is %3, not %4: ignored")
                               .arg(routine_->name(), name, kindName(value->type), kindName(type)));
        return std::nullopt;
    }
    return value;
}

std::optional<reg::Value> RegKey::readRaw(const QString& name) const {
    return key_.readValue(toStd(name));
}

std::optional<QString> RegKey::readText(const QString& name) const {
    auto value = readOfType(name, reg::ValueType::String);
    if (!value)
        return std::nullopt;
    // The length is passed along, so the data need not end in a zero byte. A stored empty text
    // gives an empty string, which differs from nullopt.
    return QString::fromUtf8(reinterpret_cast<const char*>(value->data.data()),
                             qsizetype(value->data.size()));
}

std::optional<quint32> RegKey::readDword(const QString& name) const {
    auto value = readOfType(name, reg::ValueType::Dword);
    if (!value)
        return std::nullopt;
    // The conversion below reads four bytes whatever the size, so a shorter value must be stopped
    // here.
    if (value->data.size() != sizeof(quint32)) {
        routine_->logEvent(QStringLiteral("TRegInfo %1 - value \"%2\" holds %3 bytes: ignored")
                               .arg(routine_->name(), name)
                               .arg(value->data.size()));
        return std::nullopt;
    }
    // The stored order is little-endian on every machine: the bytes 2C 01 00 00 give 300.
    return qFromLittleEndian<quint32>(value->data.data());
}

std::optional<bool> RegKey::readBool(const QString& name) const {
    auto number = readDword(name);
    if (!number)
        return std::nullopt;
    // Any number but 0 counts as true, although writeBool stores just 1 or 0.
    return *number != 0;
}

std::optional<QByteArray> RegKey::readBinary(const QString& name) const {
    auto value = readOfType(name, reg::ValueType::Binary);
    if (!value)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(value->data.data()),
                      qsizetype(value->data.size()));
}

void RegKey::writeText(const QString& name, const QString& text) {
    key_.writeString(toStd(name), toStd(text));
}

void RegKey::writeDword(const QString& name, quint32 number) {
    key_.writeDword(toStd(name), number);
}

void RegKey::writeBinary(const QString& name, const QByteArray& bytes) {
    key_.writeBinary(toStd(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void RegKey::writeRaw(const QString& name, const reg::Value& value) {
    key_.writeValue(toStd(name), value);
}

bool RegKey::deleteValue(const QString& name) {
    return key_.deleteValue(toStd(name));
}

bool RegRoutine::writeText(const QString& subPath, const QString& valueName,
                           const QString& value) const {
    return run(
        [&] {
            auto key = openKey(subPath);
            if (!key)
                return false;
            key->writeText(valueName, value);
            return true;
        },
        false);
}

QString RegRoutine::readText(const QString& subPath, const QString& valueName) const {
    return run(
        [&] {
            const auto key = openKey(subPath);
            // Absent, mistyped, failed and truly empty all come back as an empty text; textExists
            // helps to tell them apart.
            return key ? key->readText(valueName).value_or(QString()) : QString();
        },
        QString());
}

bool RegRoutine::textExists(const QString& subPath, const QString& valueName) const {
    return run(
        [&] {
            const auto key = openKey(subPath);
            // No kind is checked here, so a value that readText ignores for its kind can still
            // exist.
            return key && key->exists(valueName);
        },
        false);
}

bool RegRoutine::deleteText(const QString& subPath, const QString& valueName) const {
    return run(
        [&] {
            auto key = openKey(subPath);
            if (!key)
                return false;
            // The result is dropped: true means the key opened and nothing was raised, not that
            // there was a value to delete.
            key->deleteValue(valueName);
            return true;
        },
        false);
}
