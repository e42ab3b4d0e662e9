#pragma once
// The log-in form the client posts to the web application: the credential fields of both
// log-in modes and the 26-field body with the server's byte-wise encoder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Letters, digits and ! $ ' ( ) * - . @ _ stay, a blank becomes "+", every other byte "%XX".
QByteArray LoginUrlEncode(const QByteArray& bytes);
// A value as the server reads it: through the code page (characters outside it are lost),
// then UTF-8, then encoded.
QByteArray LoginFormValue(const QString& value);

struct TLoginCredentials {
    QString AuthKind;
    QString LoginUserName;
    QString LoginPassword;
    // Set in normal mode only; the credential mode leaves the stored one as it is.
    std::optional<QString> EncPassword;
};

// The one-time credential texts handed over by the command line or the agent.
struct TOneTimeInfo {
    QString Info1, Info2, Info3;
    bool IsEmpty() const { return Info1.isEmpty() && Info2.isEmpty() && Info3.isEmpty(); }
};

// Normal mode: MD5 of the password's code-page bytes. Credential mode: "[Z]" marks the user
// name and the three texts joined by 0x0F are the password. Nullopt in credential mode when
// all three texts are empty (nothing may be posted then).
std::optional<TLoginCredentials> PrepareLoginCredentials(const QString& companyCode,
                                                         const QString& loginId,
                                                         const QString& password,
                                                         bool credentialMode,
                                                         const TOneTimeInfo& info);

struct TLoginFormFields {
    QString UserName, Password, AuthKind, CompanyCode;
    QString DeviceId, DeviceMacAddress, DeviceName;
    QString Lang, AppVersion, OsVersion;
    TOneTimeInfo Info;
    // The ten skin colours in the form's order, each "#rrggbb".
    QStringList Colors;
};

// Field names of the ten colours, in the order the server expects them.
const QStringList& LoginFormColorNames();
QByteArray BuildLoginFormBody(const TLoginFormFields& fields);
