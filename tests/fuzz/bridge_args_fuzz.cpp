// Bridge calls as page script sends them: a call is accepted only with its function's exact
// argument count and types, and a forwarded call packs one argument for each that travels.
#include <cstddef>
#include <cstdint>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "uBridgeCall.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<TBridgeCall> call = ParseBridgeCall(text);
    if (!call) {
        return 0;
    }
    const TBridgeFunction& function = *call->Function;
    if (!ArgumentsMatch(function, call->Args)) {
        __builtin_trap();
    }
    // The call as a page would write it again reads back the same.
    const QString name =
        QString::fromLatin1(function.Name.data(), static_cast<qsizetype>(function.Name.size()));
    const QJsonObject again{{QStringLiteral("f"), name}, {QStringLiteral("a"), call->Args}};
    const std::optional<TBridgeCall> reread =
        ParseBridgeCall(QString::fromUtf8(QJsonDocument(again).toJson()));
    if (!reread || reread->Function != call->Function || reread->Args != call->Args) {
        __builtin_trap();
    }
    if (function.Kind != TBridgeKind::Forwarded) {
        return 0;
    }
    const TBridgeMessage message = PackForwarded(*call);
    qsizetype travelling = 0;
    for (int i = 0; i < function.ParamCount(); ++i) {
        travelling +=
            function.Param(i) != TJsType::Object && function.Param(i) != TJsType::Function;
    }
    if (message.Name != name ||
        (name != u"pcFuncFlashWindowMainForm" && message.Args.size() != travelling)) {
        __builtin_trap();
    }
    return 0;
}
