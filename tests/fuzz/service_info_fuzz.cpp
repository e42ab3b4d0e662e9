// The service-information file as the server may send it: read, refused with an error, or
// stopped at a missing section; the addresses read end in a slash and the embedded update
// manifest, when there is one, is a JSON object.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <QByteArray>
#include <QJsonDocument>

#include "uGlobal.h"
#include "uLogThread.h"
#include "uProductInfo.h"
#include "uServiceJsonInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (LogThread->Terminate(), true);
    (void)quiet;
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool boxShown = false;
    TServiceJsonInfo info(
        QStringLiteral("http://127.0.0.1/service.json"),
        [&boxShown](const QString&, const QString& text) { boxShown = !text.isEmpty(); },
        [size] { return size % 2 == 1; });
    ProductUrlInfo = {};
    int result = -1;
    try {
        result = info.GetJsonInfo(content);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if ((result == 11) != boxShown || (result != 0 && result != 1 && result != 11)) {
        __builtin_trap();
    }
    if (result != 0) {
        return 0;
    }
    for (const QString& address :
         {ProductUrlInfo.ServiceRootUrl, ProductUrlInfo.NemrixRootUrl, ProductPathInfo.Update}) {
        if (!address.isEmpty() && !address.endsWith(u'/')) {
            __builtin_trap();
        }
    }
    if (!info.UpdateFromMainText.isEmpty() &&
        !QJsonDocument::fromJson(info.UpdateFromMainText.toUtf8()).isObject()) {
        __builtin_trap();
    }
    return 0;
}
