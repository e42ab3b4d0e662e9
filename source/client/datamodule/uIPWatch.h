#pragma once
// TIPWatch: watches whether the machine has a network address other than the loopback one,
// by polling; reports each change on the main thread. Inactive it reports offline.

#include <QObject>
#include <QTimer>

#include <functional>

class TIPWatch : public QObject {
    Q_OBJECT
public:
    using TProbe = std::function<bool()>;

    // probe: true while an address other than the loopback one exists.
    explicit TIPWatch(TProbe probe = {}, int intervalMs = 1000, QObject* parent = nullptr);

    // Activating looks at once; a first look that finds an address reports a change.
    void SetActive(bool active);
    bool Active() const { return FTimer.isActive(); }
    // Online only once it has been activated and has looked.
    bool IsOnline() const { return FOnline; }

signals:
    void StatusChanged();

private:
    void Look();

    TProbe FProbe;
    QTimer FTimer;
    bool FOnline = false;
};
