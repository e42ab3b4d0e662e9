/*
 * Builds a user's sign-on record through a C library bound at run time, and turns records into
 * portal addresses and windows. EPKI_GET_INFO drives one request: it loads the library, starts a
 * context, runs the encryption chain, copies the results into Qt strings and unloads the library
 * again. Library and context live in file-level variables, so two requests must not overlap. A
 * refused step leaves the texts it would have filled empty; only a failed load yields no record at
 * all.
 */
#include "untEPKIWCtl.h"

#include "CodePage.h"
#include "SharedLibrary.h"
#include "TrustedFile.h"
#include "uGlobal.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <array>
#include <cctype>
#include <cstdint>
#include <exception>

QString EpkiHost;
int EpkiResult = -1;
bool EpkiLibraryLoaded = false;

namespace {

// A byte string of the library: the data and its length, prepared and released by the
// library.
struct TEpkiBinStr {
    unsigned char* Data = nullptr;
    std::uintptr_t Length = 0;
};

using TInit = std::int32_t (*)(void** context, const char16_t* libraryPath);
using TBinStrCreate = std::int32_t (*)(TEpkiBinStr*);
using TBinStrDelete = std::int32_t (*)(TEpkiBinStr*);
using TGenKeyAndIV = std::int32_t (*)(void* context, std::int32_t cipher);
using TGetKeyAndIV = std::int32_t (*)(void* context, std::int32_t* cipher, TEpkiBinStr* key,
                                      TEpkiBinStr* iv);
using TSetData = std::int32_t (*)(const void* data, std::int32_t length, TEpkiBinStr* target);
using TEncrypt = std::int32_t (*)(void* context, TEpkiBinStr* plain, TEpkiBinStr* cipher);
using TBase64 = std::int32_t (*)(void* context, TEpkiBinStr* input, TEpkiBinStr* output);

constexpr std::int32_t CipherNumber = 80;

void Log(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString LibraryPath() {
    // Joined without a separator, so ExePath has to end in one.
    return AppInfo.ExePath + QStringLiteral("libepkiapi.so");
}

// The library of one request; made by EPKI_MODULE_ASSIGNED.
struct TEpki {
    TEpki() {
        // Cleared first, so that an exception on the way does not leave the result of an earlier
        // load standing.
        EpkiLibraryLoaded = false;
        try {
            const std::string path = QFile::encodeName(LibraryPath()).toStdString();
            std::string why;
            // The check comes before the open, because loading a shared library already runs its
            // initialisers.
            if (platform::files::isTrustedExecutable(path, &why)) {
                Library = platform::SharedLibrary::open(path, &why);
            }
            EpkiLibraryLoaded = Library != nullptr;
            if (!EpkiLibraryLoaded) {
                Log(QStringLiteral("EPKIWCtl TEpki.Create - Error: ") +
                    QString::fromStdString(why));
            }
        } catch (const std::exception& error) {
            // The constructor still completes, with Library null; EPKI_MODULE_ASSIGNED tests for
            // that.
            Log(QStringLiteral("EPKIWCtl TEpki.Create - Error: ") +
                QString::fromUtf8(error.what()));
        }
    }
    std::unique_ptr<platform::SharedLibrary> Library;
};

// Set between EPKI_MODULE_ASSIGNED and EPKI_MODULE_FREE. Function pointers obtained through Entry
// may be called only during that time.
std::unique_ptr<TEpki> Epki;
void* EpkiContext = nullptr;

// Looks up name in the loaded library as a function of type F. Nothing compares F with the real
// function, so the alias must match its C signature exactly. Without a library the result is null,
// and callers test it before they call.
template <typename F>
F Entry(const char* name) {
    std::string missing;
    F function = nullptr;
    if (Epki && Epki->Library) {
        Epki->Library->bind(function, name, missing);
    }
    return function;
}

QString Base64Text(const TEpkiBinStr& text) {
    if (!text.Data) {
        return {};
    }
    // Encoded here so that Address can put the text straight into a query: the "+", "/" and "=" of
    // Base64 become %2b, %2f and %3d. A bare "+" would be read as a space.
    return QString::fromLatin1(EpkiUrlEncode(QByteArray(reinterpret_cast<const char*>(text.Data))));
}

// Steps 5 to 9 of a record: each needs the one before; a missing entry point or a refusal ends
// the chain there.
void FillRecord(TEpkiInfo& info, std::array<TEpkiBinStr, 7>& strings) {
    // References into the caller's array, so whatever is filled before an early return is still
    // released by the caller.
    auto& [plain, cipher, cipher64, key, iv, key64, iv64] = strings;
    const auto genKey = Entry<TGenKeyAndIV>("EPKI_CRYPT_GenKeyAndIV");
    if (!genKey || genKey(EpkiContext, CipherNumber) != 0) {
        return;
    }
    if (const auto getKey = Entry<TGetKeyAndIV>("EPKI_CRYPT_GetKeyAndIV")) {
        // The library takes this argument by writable pointer, so the constant needs a variable of
        // its own.
        std::int32_t cipherNumber = CipherNumber;
        getKey(EpkiContext, &cipherNumber, &key, &iv);
    }
    // The id goes in as code-page bytes, not UTF-8, and the length passed below is that of the
    // converted text.
    const std::string id = platform::codepage::fromUtf8(info.UserId.toStdString());
    const auto setData = Entry<TSetData>("EPKI_BINSTR_SetData");
    if (!setData || setData(id.data(), std::int32_t(id.size()), &plain) != 0) {
        return;
    }
    const auto encrypt = Entry<TEncrypt>("EPKI_CRYPT_Encrypt");
    if (!encrypt || encrypt(EpkiContext, &plain, &cipher) != 0) {
        return;
    }
    const auto base64 = Entry<TBase64>("EPKI_BASE64_Encode");
    if (!base64) {
        return;
    }
    // The three encodings do not depend on each other: if one fails, its text stays empty and the
    // others are still filled.
    if (base64(EpkiContext, &cipher, &cipher64) == 0) {
        info.EncryptedId = Base64Text(cipher64);
    }
    if (base64(EpkiContext, &key, &key64) == 0) {
        info.Key = Base64Text(key64);
    }
    if (base64(EpkiContext, &iv, &iv64) == 0) {
        info.IV = Base64Text(iv64);
    }
}

void FillFromLibrary(TEpkiInfo& info) {
    const auto init = Entry<TInit>("EPKI_API_Init");
    const std::u16string path = LibraryPath().toStdU16String();
    if (!init || init(&EpkiContext, path.c_str()) != 0) {
        return;
    }
    const auto create = Entry<TBinStrCreate>("EPKI_BINSTR_Create");
    const auto release = Entry<TBinStrDelete>("EPKI_BINSTR_Delete");
    if (!create) {
        return;
    }
    // Starts as null and zero, so a slot that never receives data reads as an empty text in
    // Base64Text.
    std::array<TEpkiBinStr, 7> strings{};
    for (TEpkiBinStr& text : strings) {
        create(&text);
    }
    FillRecord(info, strings);
    // The early returns of FillRecord lead back here, so the library frees its own memory while it
    // is still loaded.
    if (release) {
        for (TEpkiBinStr& text : strings) {
            release(&text);
        }
    }
}

QString Address(const char* format, const QString& host, const TEpkiInfo& info) {
    // The four-argument form fills all markers in one pass. Chained calls would scan the inserted
    // text again, and an encoded "%2b" in it would be taken for the marker %2.
    return QString::fromLatin1(format).arg(host, info.EncryptedId, info.Key, info.IV);
}

}  // namespace

QByteArray EpkiUrlEncode(const QByteArray& bytes) {
    static const QByteArray kept = QByteArrayLiteral("*@._-$!'()");
    QByteArray encoded;
    for (const char byte : bytes) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes from 128
        // up.
        const auto value = static_cast<unsigned char>(byte);
        if (std::isalnum(value) || kept.contains(byte)) {
            encoded += byte;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            // The padding keeps two digits for small bytes: a line feed, value 10, becomes "%0a"
            // and not "%a".
            encoded += '%' + QByteArray::number(value, 16).rightJustified(2, '0');
        }
    }
    return encoded;
}

QString EpkiConfirmUrl(const QString& host, const TEpkiInfo& info) {
    return Address("http://%1/cz/ci/urm/NotiQuickMenuLogin.do?alId=%2&alKey=%3&alIV=%4", host,
                   info);
}

QString EpkiLinkUrl(const QString& host, const TEpkiInfo& info) {
    return Address("http://%1/cz/ci/urm/NotiMoveLink.do?alId=%2&alKey=%3&alIV=%4", host, info);
}

QByteArray EpkiLinkBody(const QString& target) {
    // Converted to the code page first, because the encoding works byte by byte: "a=b c" gives
    // "alLink=a%3db+c".
    return QByteArrayLiteral("alLink=") + EpkiUrlEncode(QByteArray::fromStdString(
                                              platform::codepage::fromUtf8(target.toStdString())));
}

bool EPKI_MODULE_ASSIGNED() {
    if (!Epki) {
        try {
            Epki = std::make_unique<TEpki>();
        } catch (const std::exception& error) {
            Log(QStringLiteral("EPKIWCtl EPKI_MODULE_ASSIGNED - TEpki.Create Error: ") +
                QString::fromUtf8(error.what()));
        }
    }
    if (!Epki || !Epki->Library) {
        // An object without a library is dropped too; otherwise the next call would find it and
        // never try the load again.
        EPKI_MODULE_FREE();
        return false;
    }
    return true;
}

void EPKI_MODULE_FREE() {
    Epki.reset();
}

std::shared_ptr<TEpkiInfo> EPKI_GET_INFO(const QString& userId) {
    if (!EPKI_MODULE_ASSIGNED()) {
        return nullptr;
    }
    auto info = std::make_shared<TEpkiInfo>();
    try {
        info->UserId = userId;
        FillFromLibrary(*info);
    } catch (const std::exception& error) {
        Log(QStringLiteral("EPKIWCtl EPKI_GET_INFO - Error: ") + QString::fromUtf8(error.what()));
    }
    // Also reached after a caught exception. The record holds its own string copies, so it stays
    // usable once the library is gone.
    EPKI_MODULE_FREE();
    QThread::msleep(1);
    return info;
}

int EPKI_GET_CERT(QWebEnginePage& browser, const TEpkiInfo& info) {
    try {
        browser.load(QUrl(EpkiConfirmUrl(EpkiHost, info)));
        // Says only that the load was started; load returns at once and the page's outcome comes
        // later through its signals.
        return 0;
    } catch (const std::exception& error) {
        Log(QStringLiteral("EPKIWCtl EPKI_GET_CERT - Error: ") + QString::fromUtf8(error.what()));
        return -1;
    }
}

void EPKI_LINK_URL(const QString& target, const std::shared_ptr<TEpkiInfo>& info,
                   const QString& host, QWebEngineProfile* profile) {
    if (!info) {
        return;
    }
    if (host.trimmed().isEmpty()) {
        Log(QStringLiteral("EPKIWCtl EPKI_LINK_URL - Error: no portal host is configured"));
        return;
    }
    // The record travels in the address and the target in the body, which makes PopExplorer send a
    // POST.
    PopExplorer(EpkiLinkUrl(host, *info), EpkiLinkBody(target), 1280, true, 1024, profile);
}

void PopExplorer(const QString& address, const QByteArray& body, int width, bool resizable,
                 int height, QWebEngineProfile* profile) {
    try {
        // Made by hand because a page takes its profile only at construction. Its parent is the
        // view, so closing the window frees both; the profile must outlive them.
        auto* page = new QWebEnginePage(profile);
        auto* view = new QWebEngineView();
        page->setParent(view);
        view->setPage(page);
        view->setAttribute(Qt::WA_DeleteOnClose);
        // Integer division toward zero, as the portal's window was placed: a window larger than
        // the screen starts above or left of it.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // On a 1920 × 1080 screen a 1280 × 1024 window starts at 320, 28; on 1024 × 768 it starts
        // at -128, -128.
        view->setGeometry((screen.width() - width) / 2, (screen.height() - height) / 2, width,
                          height);
        if (!resizable) {
            view->setFixedSize(width, height);
        }
        QWebEngineHttpRequest request{QUrl(address)};
        // With an empty body the request keeps its default method, GET.
        if (!body.isEmpty()) {
            request.setMethod(QWebEngineHttpRequest::Post);
            request.setHeader(QByteArrayLiteral("Content-Type"),
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            request.setPostData(body);
        }
        page->load(request);
        view->show();
        view->raise();
        view->activateWindow();
    } catch (const std::exception& error) {
        Log(QStringLiteral("EPKIWCtl PopExplorer - Error: ") + QString::fromUtf8(error.what()));
    }
}
