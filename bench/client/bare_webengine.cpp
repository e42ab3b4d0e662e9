// A bare Qt WebEngine program: application object, one persistent profile, a hidden window and
// the hand-over receiver, then the message loop.
#include "HandOver.h"
#include "TerminationRequest.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWebEngineProfile profile(QStringLiteral("bare"));
    profile.setCachePath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    QWidget window;
    platform::handover::Receiver receiver("TFrmNemrix.UnicodeClass");
    QSocketNotifier waiting(receiver.fd(), QSocketNotifier::Read);
    QObject::connect(&waiting, &QSocketNotifier::activated, [&] {
        receiver.serveOne([](const platform::handover::Message&) { return 0; });
    });
    QSocketNotifier stop(platform::terminationRequestFd(), QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    return QApplication::exec();
}
