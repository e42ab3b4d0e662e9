#include "uMainFrm.h"

#include "HandOver.h"
#include "uCommon.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uParamWork.h"

#include <QCloseEvent>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <exception>

TFrmNemrix* FrmNemrix = nullptr;

TFrmNemrix::TFrmNemrix(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmNemrix"));
    resize(400, 640);
    ListenForHandOver();
    if (Main) {
        Main->OnFormCreate(this);
    }
}

TFrmNemrix::~TFrmNemrix() {
    if (Main) {
        Main->OnFormDestroy();
    }
}

void TFrmNemrix::SetMainBrowserView(QWidget* view) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

void TFrmNemrix::OnFormOpen() {
    showNormal();
    raise();
    activateWindow();
}

void TFrmNemrix::closeEvent(QCloseEvent* event) {
    if (Main && !Main->OnFormClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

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
    const QStringList lines = HandOverLines(QByteArray::fromStdString(message.bytes));
    // The program and the switch only: the values of a log-in request are credentials.
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("WM_COPYDATA > ") + lines.mid(0, 2).join(QStringLiteral(" | ")));
    if (Main) {
        Main->OnCopyDataCmdLine(lines);
    }
    return 0;
}

void TFrmNemrix::ShowMainBottom(QWidget* view) {
    Q_UNUSED(view)
}

void TFrmNemrix::HideLoginNotice() {}
