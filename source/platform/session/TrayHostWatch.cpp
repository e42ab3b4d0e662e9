#include "TrayHostWatch.h"

#include "TraySelection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>

namespace platform::session {

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int AnswerTimeoutMs = 5000;

}  // namespace

class TrayHostWatch::Impl : public QObject {
    Q_OBJECT
public:
    Impl(bool followX11, OnChange onChange) : onChange_(std::move(onChange)) {
        if (followX11) {
            FollowX11();
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            answered_ = true;  // no session bus: no status-notifier host either
            Report(true);
            return;
        }
        auto* service = new QDBusServiceWatcher(WatcherService, bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(service, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    owner.isEmpty() ? SetStatusNotifier(false) : AskWatcher();
                });
        // Hosts register at a running watcher; either signal means asking again. From any
        // sender: naming the watcher would make the bus client look its owner up, waiting.
        for (const char* signal :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
            bus.connect(QString(), WatcherPath, WatcherService, QString::fromLatin1(signal), this,
                        SLOT(AskWatcher()));
        }
        AskWatcher();
    }

private slots:
    // Whether a host is registered at the watcher; no watcher answers with an error. Only the
    // latest question counts.
    void AskWatcher() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        const int question = ++question_;
        auto* pending = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(get, AnswerTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, question](QDBusPendingCallWatcher* answer) {
                    answer->deleteLater();
                    if (question != question_) {
                        return;
                    }
                    const QDBusPendingReply<QDBusVariant> reply = *answer;
                    SetStatusNotifier(!reply.isError() && reply.value().variant().toBool());
                });
    }

private:
    void FollowX11() {
        std::string error;
        selection_ = platform::tray::makeX11TraySelection(error);
        if (!selection_) {
            return;
        }
        // What arrived while the watch set itself up is read now: the descriptor no longer shows
        // it.
        selection_->update();
        hosts_.XEmbed = selection_->present();
        auto* readable = new QSocketNotifier(selection_->fd(), QSocketNotifier::Read, this);
        connect(readable, &QSocketNotifier::activated, this, [this] {
            if (selection_->update()) {
                hosts_.XEmbed = selection_->present();
                Report();
            }
        });
    }

    void SetStatusNotifier(bool present) {
        const bool first = !answered_;
        answered_ = true;
        if (first || hosts_.StatusNotifier != present) {
            hosts_.StatusNotifier = present;
            Report(first);
        }
    }

    // Nothing is told before the session bus's first answer; then the hosts and every change.
    void Report(bool force = false) {
        if (!answered_ || (!force && hosts_ == reported_)) {
            return;
        }
        reported_ = hosts_;
        onChange_(hosts_);
    }

    OnChange onChange_;
    std::unique_ptr<platform::tray::TraySelection> selection_;
    TrayHosts hosts_;
    TrayHosts reported_;
    bool answered_ = false;
    int question_ = 0;
};

TrayHostWatch::TrayHostWatch(bool followX11, OnChange onChange)
    : impl_(std::make_unique<Impl>(followX11, std::move(onChange))) {}

TrayHostWatch::~TrayHostWatch() = default;

}  // namespace platform::session

#include "TrayHostWatch.moc"
