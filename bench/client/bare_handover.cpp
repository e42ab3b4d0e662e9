// A bare Qt program that does what a second start of the client must do: hand its command line
// to the running instance's main window and end.
#include "HandOver.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::string text = QCoreApplication::applicationFilePath().toStdString() + "\r\n";
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        text += argument.toStdString() + "\r\n";
    }
    text += '\0';
    // The client's kind for a command line.
    constexpr std::uint32_t CommandLineKind = 1307;
    return platform::handover::send("TFrmNemrix.UnicodeClass", {CommandLineKind, text}) ? 0 : 1;
}
