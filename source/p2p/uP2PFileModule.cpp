#include "uP2PFileModule.h"

#include "P2PLog.h"
#include "uP2PFileWorkInfo.h"

TP2PFileModule::TP2PFileModule(TP2PFilePoster poster)
    : FPoster(std::move(poster)), FListener(P2PFileWorkManager) {}

TP2PFileModule::~TP2PFileModule() {
    FListener.Stop();
    for (const TP2PFileWorkPtr& job : P2PFileWorkManager.Jobs()) {
        job->Destroy();
    }
    FThreads.JoinAll();
    P2PFileWorkManager.ClearNilFileWorkInfo();
}

int TP2PFileModule::ActiveServerP2PFile(bool on, const TP2PFileSettings& settings) {
    if (!settings.P2PFileUse || !settings.P2PDirectUse) {
        return 0;
    }
    if (on) {
        FListener.Start(settings);
    } else {
        FListener.Stop();
    }
    const int port = FListener.Port();
    P2PLog(std::string("ActiveServerP2PFile : ") + (on ? "True" : "False") + " - " +
           std::to_string(settings.P2PPort) + " - " + std::to_string(port));
    return port;
}

void TP2PFileModule::Post(std::function<void()> task) {
    if (FPoster) {
        FPoster(std::move(task));
    } else {
        task();
    }
}
