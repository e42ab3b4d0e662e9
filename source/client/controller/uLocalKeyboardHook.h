#pragma once
// The controller's keyboard hook: an event filter over the whole application (it sees only the
// client's own windows). The Tab key going down keeps the keyboard focus inside the page of the
// foreground web-view window until the key comes up again.

#include <QObject>

class TLocalKeyboardHook : public QObject {
    Q_OBJECT
public:
    // Filters every event of the application while it lives.
    explicit TLocalKeyboardHook(QObject* parent = nullptr);
    ~TLocalKeyboardHook() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
