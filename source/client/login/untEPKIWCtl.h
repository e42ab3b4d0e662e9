#pragma once
// The certificate single sign-on: the customer's certificate library (libepkiapi.so in the
// program folder, loaded for each request) encrypts the user's id under a fresh key and IV, and
// the client hands the three to the customer's sign-on portal in the query of its addresses.

#include <QByteArray>
#include <QString>

#include <memory>

class QWebEnginePage;
class QWebEngineProfile;

// The single-sign-on record; the texts are Base64 from the library, then URL-encoded.
struct TEpkiInfo {
    QString Unused1;
    QString Key;
    QString IV;
    QString EncryptedId;
    QString UserId;
    QString Unused6;
    QString Unused7;
};

// The portal's host (as put behind "http://"), set for every certificate request.
extern QString EpkiHost;
// The result code of the running certificate request (-1 between requests).
extern int EpkiResult;
// Whether the last load of the library succeeded; it keeps its value after the library is freed.
extern bool EpkiLibraryLoaded;

// The portal's encoding of 8-bit text: letters, digits and *@._-$!'() stay, a space becomes
// "+", every other byte "%" and two lower-case hexadecimal digits.
QByteArray EpkiUrlEncode(const QByteArray& bytes);

QString EpkiConfirmUrl(const QString& host, const TEpkiInfo& info);
QString EpkiLinkUrl(const QString& host, const TEpkiInfo& info);
// The page link's body: "alLink=" and the target address, encoded.
QByteArray EpkiLinkBody(const QString& target);

// Whether the library can be loaded (it is, for one request).
bool EPKI_MODULE_ASSIGNED();
void EPKI_MODULE_FREE();

// The record for userId, filled as far as the library's steps succeeded; none when the library
// cannot be loaded.
std::shared_ptr<TEpkiInfo> EPKI_GET_INFO(const QString& userId);

// Loads the portal's confirmation page into browser; its load end tells the result. 0 done,
// -1 failed.
int EPKI_GET_CERT(QWebEnginePage& browser, const TEpkiInfo& info);

// Opens a portal page for the signed-on user in a browser window of the client; nothing
// without a record or without a host.
void EPKI_LINK_URL(const QString& target, const std::shared_ptr<TEpkiInfo>& info,
                   const QString& host, QWebEngineProfile* profile);

// A browser window of width × height centred on the screen, posting body (form-encoded) to
// address when body is not empty.
void PopExplorer(const QString& address, const QByteArray& body, int width, bool resizable,
                 int height, QWebEngineProfile* profile);
