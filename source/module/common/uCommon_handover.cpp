// The hand-over of a command line to a running instance.

#include "uCommon_handover.h"

#include "HandOver.h"

std::optional<qint64> TCommonClass::SendCopyData(const QString& windowClass,
                                                 const QByteArray& text) {
    platform::handover::Message message;
    message.kind = COPYDATA_CMDLINE;
    message.bytes = text.toStdString();
    const auto answer = platform::handover::send(windowClass.toStdString(), message);
    if (!answer) {
        return std::nullopt;
    }
    return static_cast<qint64>(*answer);
}
