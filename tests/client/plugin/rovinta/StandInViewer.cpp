// A stand-in for the remote-support plug-in's viewer program: a window of the class
// "RovintaViewer" that closes when the close command (1031) is posted to it, and records each
// command it receives in "commands.txt" beside itself.
#include "Process.h"
#include "WindowCommands.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <fstream>

namespace {

class CloseOnCommand : public QAbstractNativeEventFilter {
public:
    CloseOnCommand(QWidget& window, std::filesystem::path log)
        : FWindow(window), FLog(std::move(log)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto command = platform::display::commandOf(message, FWindow.winId());
        if (!command) {
            return false;
        }
        std::ofstream(FLog, std::ios::app) << *command << "\n";
        if (*command == 1031) {
            QApplication::quit();
        }
        return true;
    }

private:
    QWidget& FWindow;
    std::filesystem::path FLog;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const auto folder = std::filesystem::path(platform::process::ownExecutable()).parent_path();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Remote support viewer"));
    window.resize(320, 200);
    window.show();
    platform::display::setWindowClass(window.winId(), "RovintaViewer");
    CloseOnCommand filter(window, folder / "commands.txt");
    application.installNativeEventFilter(&filter);
    return QApplication::exec();
}
