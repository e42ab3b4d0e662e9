/*
 * Runs a start that finds an instance already there: it logs the steps, packs the program path and
 * the arguments into one text and sends it to the main window's channel. The log object spans the
 * whole run, since its destructor also shuts the globals down.
 */
#include "uSecondStart.h"

#include "Process.h"
#include "uCommon_handover.h"
#include "uGlobal.h"
#include "uStartLog.h"

#include <QCoreApplication>

namespace {

// The main module's lines bracket the run; the log thread ends last.
class TSecondStartLog {
public:
    TSecondStartLog() { LogStartEvent(StartLogInit); }
    ~TSecondStartLog() {
        LogStartEvent(StartLogFinal);
        FinalizeGlobal();
    }
    TSecondStartLog(const TSecondStartLog&) = delete;
    TSecondStartLog& operator=(const TSecondStartLog&) = delete;
};

}  // namespace

QByteArray BuildHandOverText(const QString& programPath, const QStringList& arguments) {
    QByteArray text = programPath.toUtf8() + "\r\n";
    for (const QString& argument : arguments) {
        text += argument.toUtf8() + "\r\n";
    }
    // Path /opt/p with the argument x gives /opt/p CR LF x CR LF and then this zero byte.
    text += '\0';
    return text;
}

int RunSecondStart(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Declared after application and so destroyed before it: the final line and FinalizeGlobal
    // still run with a QCoreApplication.
    TSecondStartLog log;
    LogStartEvent(StartLogStart);
    FillAppInfo(TAppProgram::Client);
    LogStartEvent(StartLogDuplCheck);
    const QString programPath = QString::fromStdString(platform::process::ownExecutable().string());
    TCommonClass::SendCopyData(
        MainWindowHandOverName,
        BuildHandOverText(programPath, QCoreApplication::arguments().mid(1)));
    return 0;
}
