#pragma once
// TFrmCheckUpdate: the small borderless window that stands on the screen while the client
// checks for updates at its opening. Once an update was found it stays until the user acts.

#include "uFrmBase.h"

class QLabel;

class TFrmCheckUpdate : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmCheckUpdate(QWidget* owner);

    void ShowUpdateFound();
    bool ShowingUpdate() const { return FShowingUpdate; }
    // The log-in steps end the check: the window closes unless it shows a found update.
    static void CloseUnlessShowingUpdate(TFrmCheckUpdate* form);

    QLabel* LblTitle;
    QLabel* LblInfo;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    static WindowOptions CheckUpdateOptions();
    bool FShowingUpdate = false;
};
