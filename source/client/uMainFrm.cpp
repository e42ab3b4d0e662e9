#include "uMainFrm.h"

#include "HandOver.h"
#include "uCommon.h"
#include "uGlobal.h"

#include <QSocketNotifier>

#include <exception>

TFrmNemrix* FrmNemrix = nullptr;

TFrmNemrix::TFrmNemrix(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmNemrix"));
    ListenForHandOver();
}

TFrmNemrix::~TFrmNemrix() = default;

QString TFrmNemrix::GetUnicodeClassName() {
    return QStringLiteral("TFrmNemrix.UnicodeClass");
}

void TFrmNemrix::ListenForHandOver() {
    try {
        FHandOver =
            std::make_unique<platform::handover::Receiver>(GetUnicodeClassName().toStdString());
    } catch (const std::exception& error) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmNemrix HandOver Error > ") +
                                                    QString::fromStdString(error.what()));
        return;
    }
    FHandOverNotifier = new QSocketNotifier(FHandOver->fd(), QSocketNotifier::Read, this);
    connect(FHandOverNotifier, &QSocketNotifier::activated, this, &TFrmNemrix::OnHandOverWaiting);
}

void TFrmNemrix::OnHandOverWaiting() {
    FHandOver->serveOne(
        [this](const platform::handover::Message& message) { return OnCopyData(message); });
}

qint64 TFrmNemrix::OnCopyData(const platform::handover::Message& message) {
    if (message.kind != COPYDATA_CMDLINE) {
        return 0;
    }
    // The text ends with one zero byte, as a copy-data text does.
    QByteArray text = QByteArray::fromStdString(message.bytes);
    if (text.endsWith('\0')) {
        text.chop(1);
    }
    const QStringList lines =
        QString::fromUtf8(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("WM_COPYDATA > ") + lines.join(QStringLiteral(" | ")));
    return 1;
}
