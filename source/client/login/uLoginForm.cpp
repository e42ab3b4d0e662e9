/*
 * Turns the typed log-in data or the one-time texts into credential fields, and a filled
 * TLoginFormFields into the bytes of a URL-encoded body. PrepareLoginCredentials picks the fields
 * for the mode and reports when there is nothing to post. BuildLoginFormBody then sends each value
 * through LoginFormValue, which narrows it to the code page before LoginUrlEncode escapes it byte
 * by byte. The functions keep no state between calls.
 */
#include "uLoginForm.h"

#include "uEncrypt.h"

#include <utility>
#include <vector>

namespace {

bool StaysAsIs(unsigned char c) {
    // Spelled-out ASCII ranges keep the locale out of it: bytes from 0x80 up, the pieces of a
    // UTF-8 character, match nothing here and are escaped.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!$'()*-.@_").contains(char(c));
}

}  // namespace

QByteArray LoginUrlEncode(const QByteArray& bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // An escaped byte takes three characters, so this covers the worst case without growing the
    // buffer again.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Where char is signed, a byte above 0x7F would be negative and index before the start of
        // hex. As unsigned, 0xEA splits into 14 and 10 and gives "%EA".
        const auto c = static_cast<unsigned char>(ch);
        if (StaysAsIs(c)) {
            out.append(ch);
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray LoginFormValue(const QString& value) {
    const QString throughCodePage =
        TEncryptClass::FromCodePageBytes(TEncryptClass::CodePageBytes(value));
    return LoginUrlEncode(throughCodePage.toUtf8());
}

std::optional<TLoginCredentials> PrepareLoginCredentials(const QString& companyCode,
                                                         const QString& loginId,
                                                         const QString& password,
                                                         bool credentialMode,
                                                         const TOneTimeInfo& info) {
    // Company "acme" and id "kim" give "acme.kim", in credential mode "[Z]acme.kim".
    const QString fullId = companyCode + QLatin1Char('.') + loginId;
    if (!credentialMode) {
        // The same digest is posted and handed back for storing; the plain password goes no
        // further than this.
        const QString digest = TEncryptClass::Md5Hex(password);
        return TLoginCredentials{QString(), fullId, digest, digest};
    }
    // One filled text is enough to go on. Empty ones keep their place between the separators, so
    // "a", "", "c" still splits into three parts.
    if (info.IsEmpty())
        return std::nullopt;
    const QChar separator(0x0F);
    return TLoginCredentials{QStringLiteral("[Z]"), QStringLiteral("[Z]") + fullId,
                             info.Info1 + separator + info.Info2 + separator + info.Info3,
                             std::nullopt};
}

const QStringList& LoginFormColorNames() {
    static const QStringList names{QStringLiteral("formBgColor"),
                                   QStringLiteral("captionBgColor"),
                                   QStringLiteral("captionTextColorActive"),
                                   QStringLiteral("captionTextColorInactive"),
                                   QStringLiteral("buttonBgColor"),
                                   QStringLiteral("buttonTextColor"),
                                   QStringLiteral("buttonTextColorOver"),
                                   QStringLiteral("panelBottomColor"),
                                   QStringLiteral("borderOuterColor"),
                                   QStringLiteral("borderInnerColor")};
    return names;
}

QByteArray BuildLoginFormBody(const TLoginFormFields& f) {
    std::vector<std::pair<const char*, QString>> items{
        {"j_username", f.UserName},
        {"j_password", f.Password},
        {"authKind", f.AuthKind},
        {"companyCode", f.CompanyCode},
        {"deviceId", f.DeviceId},
        {"deviceMacAddress", f.DeviceMacAddress},
        {"deviceName", f.DeviceName},
        {"deviceType", QStringLiteral("P")},
        {"lang", f.Lang},
        {"appVersion", f.AppVersion},
        {"osVersion", f.OsVersion},
        {"userType", QStringLiteral("AGENT")},
        // The tab order setting is always empty: the element is sent without a value.
        {"tabmenu", QString()},
        {"info1", f.Info.Info1},
        {"info2", f.Info.Info2},
        {"info3", f.Info.Info3},
    };
    QByteArray body;
    for (const auto& [name, value] : items) {
        // Every item adds at least its name and "=", so an empty body can only mean the first
        // item.
        if (!body.isEmpty())
            body.append('&');
        // The names are plain ASCII letters, digits and underscores, so only the values need
        // encoding.
        body.append(name).append('=').append(LoginFormValue(value));
    }
    const QStringList& colorNames = LoginFormColorNames();
    for (qsizetype i = 0; i < colorNames.size(); ++i) {
        body.append('&').append(colorNames[i].toLatin1()).append('=');
        // value(i) gives an empty text past the end, so a short colour list still sends all ten
        // names. "#a0b1c2" goes out as "%23a0b1c2".
        body.append(LoginFormValue(f.Colors.value(i)));
    }
    return body;
}
