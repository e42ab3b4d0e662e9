/*
 * Reads the downloaded service file in one pass: the bytes are parsed as JSON, the required
 * sections are looked for, the service state is judged, and then the counters and the global
 * product records are filled section by section. Small readers turn one value into a text or a
 * 32-bit integer and throw with the section and key named, so a wrong type ends the read at once.
 * The path, address and plug-in readers fill a local record and assign it last, so a failure
 * inside such a section leaves its global record as it was.
 */
#include "uServiceJsonInfo.h"

#include "uCommon_text.h"
#include "uGlobal.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// toStdString gives UTF-8, so a catcher has to turn what() back with fromUtf8. Being noreturn lets
// the value readers end a branch with this call and return nothing after it.
[[noreturn]] void Fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// A missing section gives an undefined value, which is no object either, so absence and a wrong
// type fail with the same message.
QJsonObject Section(const QJsonObject& file, const QString& name) {
    const QJsonValue value = file.value(name);
    if (!value.isObject()) {
        Fail(name + QStringLiteral(": not an object"));
    }
    return value.toObject();
}

// Texts: a missing value is empty, a number or a Boolean is read as its text.
QString Text(const QJsonObject& section, const QString& sectionName, const QString& key) {
    const QJsonValue value = section.value(key);
    switch (value.type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null:
            return {};
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            // 17 significant digits keep any two doubles apart: 8080 comes out as "8080", but 0.1
            // as "0.10000000000000001".
            return QString::number(value.toDouble(), 'g', 17);
        default:
            Fail(sectionName + '.' + key + QStringLiteral(": not a text"));
    }
}

// Integers: a missing value is 0; a whole number (or a text holding one) within 32 bits.
qint32 Integer(const QJsonObject& section, const QString& sectionName, const QString& key) {
    const QJsonValue value = section.value(key);
    if (value.isUndefined() || value.isNull()) {
        return 0;
    }
    // NaN stands for "no number found": a Boolean, an array or a text such as "12a" leaves it in
    // place and the finite test below rejects it. An empty text fails the same way, unlike a
    // missing key, which gives 0.
    double number = std::numeric_limits<double>::quiet_NaN();
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            number = static_cast<double>(parsed);
        }
    }
    // 80.0 passes, 80.5 fails the trunc test and 2147483648 fails the range test. The range has to
    // be checked before the cast, because converting a double that does not fit the integer type
    // is undefined.
    if (!std::isfinite(number) || number != std::trunc(number) ||
        number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max()) {
        Fail(sectionName + '.' + key + QStringLiteral(": not a 32-bit integer"));
    }
    return static_cast<qint32>(number);
}

void ReadPathInfo(const QJsonObject& file) {
    const QString name = QStringLiteral("PathInfo");
    const QJsonObject section = Section(file, name);
    TProductPathInfo read;
    read.Update = TCommonClass::IncludeTrailingSlash(Text(section, name, QStringLiteral("Update")));
    read.Skin = TCommonClass::IncludeTrailingSlash(Text(section, name, QStringLiteral("Skin")));
    read.Etc = TCommonClass::IncludeTrailingSlash(Text(section, name, QStringLiteral("Etc")));
    // Reached only after the three texts were read: a throw on "Etc" leaves the old paths in
    // place.
    ProductPathInfo = read;
}

void ReadSetting(const QJsonObject& file) {
    const QString name = QStringLiteral("Setting");
    const QJsonObject section = Section(file, name);
    // Writes the one member directly, so whatever else ProductSetting holds is kept, while the
    // other section readers replace their whole record.
    ProductSetting.CheckLogout = Text(section, name, QStringLiteral("CheckLogout"));
}

void ReadUrlInfo(const QJsonObject& file) {
    const QString name = QStringLiteral("UrlInfo");
    const QJsonObject section = Section(file, name);
    // One key fills two members: the text as the file gives it and the result of
    // IncludeTrailingSlash on that text.
    const auto address = [&](const char* key, QString& plain, QString& withSlash) {
        plain = Text(section, name, QString::fromLatin1(key));
        withSlash = TCommonClass::IncludeTrailingSlash(plain);
    };
    TProductUrlInfo read;
    address("Homepage", read.Homepage, read.HomepageUrl);
    address("ServiceRoot", read.ServiceRoot, read.ServiceRootUrl);
    address("NemrixRoot", read.NemrixRoot, read.NemrixRootUrl);
    address("FileRoot", read.FileRoot, read.FileRootUrl);
    address("ResourceRoot", read.ResourceRoot, read.ResourceRootUrl);
    ProductUrlInfo = read;
}

void ReadP2PFileGW(const QJsonObject& file) {
    const QString name = QStringLiteral("Plugin_P2PFileGW");
    const QJsonObject section = Section(file, name);
    TPluginP2PFileGWInfo read;
    read.ServerIP = Text(section, name, QStringLiteral("ServerIP"));
    read.ServerPort = Integer(section, name, QStringLiteral("ServerPort"));
    PluginP2PFileGWInfo = read;
}

void ReadRovinta(const QJsonObject& file) {
    const QString name = QStringLiteral("Plugin_Rovinta");
    const QJsonObject section = Section(file, name);
    TPluginRovintaInfo read;
    read.MainServerIP = Text(section, name, QStringLiteral("MainServerIP"));
    read.MainServerPort = Integer(section, name, QStringLiteral("MainServerPort"));
    read.RelayServerPort = Integer(section, name, QStringLiteral("RelayServerPort"));
    PluginRovintaInfo = read;
}

// queryKeyboardModifiers asks the platform for the keys held at this moment; keyboardModifiers
// would only tell the state known from the last events handled.
bool ShiftAndControlDownNow() {
    const auto held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier);
}

}  // namespace

// An empty key test is replaced by the real keyboard, so GetJsonInfo can call FShiftAndControlDown
// untested. The box function may stay empty and is tested before its call.
TServiceJsonInfo::TServiceJsonInfo(QString url, TServiceClosedBox serviceClosedBox,
                                   TKeysHeld shiftAndControlDown)
    : Url(std::move(url)),
      FServiceClosedBox(std::move(serviceClosedBox)),
      FShiftAndControlDown(shiftAndControlDown ? std::move(shiftAndControlDown)
                                               : TKeysHeld(ShiftAndControlDownNow)) {}

// Nothing is stored until the syntax, the required sections and the service state have been
// judged, so results 1 and 11 leave the values of an earlier read untouched.
int TServiceJsonInfo::GetJsonInfo(const QByteArray& content) {
    // Parsed from UTF-8 straight into Unicode: no character is lost on the way.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        Fail(QStringLiteral("not JSON: ") + parseError.errorString() + QStringLiteral(" at ") +
             QString::number(parseError.offset));
    }
    if (!document.isObject()) {
        Fail(QStringLiteral("not a JSON object"));
    }
    const QJsonObject file = document.object();
    // Only presence is tested: "PathInfo": null passes here and throws later in Section.
    for (const char* required : {"Service", "Update", "PathInfo", "Setting", "UrlInfo"}) {
        if (!file.contains(QLatin1String(required))) {
            return 1;
        }
    }

    // With the keys held the Service section is not read at all, so a wrong type in it goes
    // unnoticed too.
    if (!FShiftAndControlDown()) {
        const QJsonObject service = Section(file, QStringLiteral("Service"));
        // Only the exact text "Y" means open; "y" or a missing State, which reads as empty, counts
        // as closed.
        if (Text(service, QStringLiteral("Service"), QStringLiteral("State")) !=
            QLatin1String("Y")) {
            QString comments = Text(service, QStringLiteral("Service"), QStringLiteral("Comments"));
            if (comments.isEmpty()) {
                comments = QStringLiteral("서비스 점검으로 인해 서비스가 잠시 중단됩니다.");
            }
            if (FServiceClosedBox) {
                FServiceClosedBox(
                    GetPluginLangStr(QStringLiteral("1000"), QStringLiteral("제플로 메신저")),
                    comments);
            }
            return 11;
        }
    }

    const QString updateName = QStringLiteral("Update");
    const QJsonObject update = Section(file, updateName);
    // The three numbers are read before the first is stored, so a bad MustCount cannot leave a mix
    // of new and old counters.
    const qint32 installVer = Integer(update, updateName, QStringLiteral("InstallVer"));
    const qint32 currentCount = Integer(update, updateName, QStringLiteral("CurrentCount"));
    const qint32 mustCount = Integer(update, updateName, QStringLiteral("MustCount"));
    InstallVer = installVer;
    CurrentCount = currentCount;
    MustCount = mustCount;
    ReadPathInfo(file);
    ReadSetting(file);
    ReadUrlInfo(file);
    ReadP2PFileGW(file);
    ReadRovinta(file);

    const QJsonValue manifest = file.value(QStringLiteral("UpdateFromMain"));
    // The text is written anew from the parsed object, so its spacing and key order need not match
    // the download. Anything but an object gives an empty text, which replaces the one of an
    // earlier read.
    UpdateFromMainText =
        manifest.isObject()
            ? QString::fromUtf8(QJsonDocument(manifest.toObject()).toJson(QJsonDocument::Compact))
            : QString();
    // A manifest that cannot be read leaves no update of its own; the file still counts as read.
    UpdateFromMain.GetUpdateFromMainJsonInfo(UpdateFromMainText, ProductInstallInfo.InstallVer,
                                             AppInfo.ExePath);
    return 0;
}
