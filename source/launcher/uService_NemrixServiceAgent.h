#pragma once
// The service agent's service as the launcher installs, repairs, starts, stops and removes it.
// Every routine logs its steps and failures and never raises.

#include <QString>

#include "ServiceControl.h"

class TNemrixServiceAgent {
public:
    static constexpr const char* ServiceName = "nemrixServiceAgent";
    static constexpr const char* DisplayName = "Nemrix Service Agent";

    TNemrixServiceAgent(const QString& InstallFolder, platform::service::ServiceManager& Manager,
                        platform::service::WaitClock Clock = platform::service::WaitClock::real());

    // <install>/service/nemrixServiceAgent/nemrix-serviceAgent
    QString GetServiceAgentExePath() const;
    // The quoted program file and "-port 57880".
    QString GetServiceAgentImagePath() const;

    bool ServiceAgentExeExists() const;
    // The installed service runs this installation's program file.
    bool NemrixServiceAgentIsSameService() const;
    // True when the record's image path was rewritten.
    bool NemrixServiceAgentCheckServiceInfo();
    // True when the service runs at the end.
    bool NemrixServiceAgentStartService(bool& Installed);
    // False only when a step failed.
    bool NemrixServiceAgentStopService(bool Remove, bool& Installed);

private:
    QString FInstallFolder;
    platform::service::ServiceManager& FManager;
    platform::service::WaitClock FClock;
};
