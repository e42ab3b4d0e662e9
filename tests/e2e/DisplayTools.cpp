#include "DisplayTools.h"

#include "ClientSandbox.h"
#include "XvfbSession.h"

#include <QDir>
#include <QImage>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>

namespace e2e {

platform::process::StartOptions OnDisplay(const std::string& display, const QString& program,
                                          const QStringList& arguments) {
    platform::process::StartOptions options(QStandardPaths::findExecutable(program).toStdString());
    for (const QString& argument : arguments) {
        options.args.push_back(argument.toStdString());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display));
    options.environment = EnvironmentEntries(environment);
    return options;
}

bool XDo(const std::string& display, const QStringList& arguments, std::string* output) {
    const auto done =
        platform::process::run(OnDisplay(display, "xdotool", arguments), std::chrono::seconds(20));
    if (done && output) {
        *output = done->output;
    }
    return done && done->exitCode == 0;
}

void SaveDisplayPicture(const std::string& display, const QString& folder, const QString& name) {
    const QString path = QStringLiteral(NEMRIX_SCREENSHOT_DIR "/") + folder;
    QDir().mkpath(path);
    const QImage picture = testsupport::GrabDisplay(display);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(path + "/" + name + ".png"));
}

}  // namespace e2e
