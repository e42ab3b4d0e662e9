/*
 * Starts the client controller with the log clean-up ahead of the settings, and ends a run by
 * freeing the program-wide objects and setting their pointers to null. InitializeMainModule only
 * writes a log line; it does not create Main. LogThread must exist whenever these functions log.
 */
#include "uMain.h"

#include "uChromiumInfo.h"
#include "uGlobal.h"
#include "uLogClock.h"
#include "uLogRetention.h"
#include "uProductInfo.h"

#include <exception>

TMain* Main = nullptr;

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

// Frees one program-wide object; a failure is swallowed so the next one is still freed.
template <typename T>
void FreeAndNil(T*& object) {
    try {
        delete object;
    } catch (const std::exception&) {
    }
    object = nullptr;
}

}  // namespace

TMain::TMain() {
    DeleteUserLog();
    LoadSettings();
}

TMain::~TMain() = default;

void TMain::DeleteUserLog() {
    const auto failure =
        DeleteOldLogFiles(AppInfo.DocumentsPath + AppInfo.LogSubFolder, TLogClock::Now().date());
    // A failed clean-up is logged and goes no further, so the constructor still loads the
    // settings.
    if (failure) {
        LogEvent(QStringLiteral("TMain.DeleteUserLog Error: ") + *failure);
    }
}

void InitializeMainModule() {
    LogEvent(QStringLiteral("###INIT###"));
}

void FinalizeMainModule() {
    LogEvent(QStringLiteral("###FINAL###"));
    FreeAndNil(ChromiumInfo);
    FreeAndNil(Main);
}
