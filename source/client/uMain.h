#pragma once
// TMain: the client controller, one object for the whole run.

#include <QObject>

class TMain : public QObject {
    Q_OBJECT
public:
    // Clears expired log files and loads the settings from the registry.
    TMain();
    ~TMain() override;

    void DeleteUserLog();
};

extern TMain* Main;

// The controller module's start and end: they bracket the client's whole run.
void InitializeMainModule();
// Frees ChromiumInfo, then Main; a failure in one does not stop the next.
void FinalizeMainModule();
