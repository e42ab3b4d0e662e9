#pragma once
// TFrmAbout: the about window: the program's and the web application's versions, the rights
// line, and an update check of its own one second after it opens. While an update is on offer
// its update label takes a click, which asks whether to start the update.

#include "uFrmBase.h"

#include <QTimer>

#include <functional>

class QLabel;

class TFrmAbout : public TFrmBase {
    Q_OBJECT
public:
    // The server's answers: the update check's code (-1 failure, 0 latest, 1 optional, 2 must,
    // 3 reinstall) and the web application's version ("" = none), each answering later.
    struct TChecks {
        std::function<void(std::function<void(int)>)> UpdateCode;
        std::function<void(std::function<void(QString)>)> ServerVersion;
        // The update offer on the main window: shown (true, web kind) or hidden.
        std::function<void(bool on, bool webChanged)> ShowNewUpdate;
        std::function<void(int tag)> SetMainUpdateTag;
        std::function<void()> AskStartUpdate;
    };

    // Unset checks take the data module's and the client controller's.
    explicit TFrmAbout(QWidget* owner, TChecks checks = {});

    void ApplyLanguageTexts();
    // The label's state: 0 checking or failed, else the update offer kind it shows.
    int UpdateTag() const { return FUpdateTag; }
    bool UpdateOffered() const { return FOffered; }

    QLabel* LblProductName;
    QLabel* LblVersion;
    QLabel* Lbl_CheckUpdate;
    QLabel* Lbl_Copyright_Ko;
    QTimer TimerUpdateCheck;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static WindowOptions AboutOptions();
    void TimerUpdateCheckTimer();
    void ShowCheckResult(int tag);
    void Lbl_CheckUpdateClick();

    TChecks FChecks;
    QString FAppVersion;
    QString FWebVersion;
    int FUpdateTag = 0;
    bool FOffered = false;
};
