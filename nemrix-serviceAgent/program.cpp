#include "program.h"

#include <signal.h>

#include <iostream>

#include "common_log.h"

namespace agent {

using nemrixlib::CommonLogPrintln;

program::program(Config config, AgentSettings settings, bool interactive)
    : config_(std::move(config)),
      interactive_(interactive),
      server_([work = handler{std::move(settings)}](const WorkRequest& request) {
          return work.Work(request);
      }) {}

void program::serviceLog(const std::string& line) const {
    // Under systemd stderr is the journal; in a terminal it is the console.
    std::cerr << line << std::endl;
}

void program::serviceLogError(const std::string& line) const {
    // The journal takes a leading "<3>" as the error priority.
    std::cerr << (interactive_ ? "" : "<3>") << line << std::endl;
}

int program::runUntilStopped() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The caller blocked these before any thread started; one thread takes them here.
    std::thread([this, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        std::lock_guard lock(mutex_);
        stopAsked_ = true;
        changed_.notify_all();
    }).detach();

    Start();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopAsked_; });
    }
    Stop();
    return serverFailed_ ? 1 : 0;
}

void program::Start() {
    checkTask_ = std::thread(&program::check, this);
    runTask_ = std::thread(&program::run, this);
}

void program::Stop() {
    {
        std::lock_guard lock(mutex_);
        exitClosed_ = true;
        changed_.notify_all();
    }
    CommonLogPrintln({"[INFO] Stopping"});
    serviceLog("[INFO] Stopping ");
    server_.stop();
    checkTask_.join();
    runTask_.join();
}

void program::check() {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, std::chrono::seconds(60), [this] { return exitClosed_; })) {
        CommonLogPrintln({"[INFO] Running"});
    }
}

void program::run() {
    const std::string starting =
        interactive_ ? "[INFO] Starting in terminal" : "[INFO] Starting under service manager";
    CommonLogPrintln({starting});
    serviceLog(starting);
    const std::string port = std::to_string(config_.ServerPort);
    CommonLogPrintln({"[INFO] Starting Server : ", port});
    serviceLog("[INFO] Starting Server :  " + port);

    nemrixlib::Error error = server_.bind(config_.ServerPort);
    if (!error) {
        error = server_.serve();
    }
    {
        std::lock_guard lock(mutex_);
        if (exitClosed_) {
            return;  // stopped on request
        }
    }
    const std::string failure = "[ERROR] run : " + error.value_or("the server ended");
    CommonLogPrintln({failure});
    serviceLogError(failure);
    stopOnServerEnd();
}

void program::stopOnServerEnd() {
    std::lock_guard lock(mutex_);
    // In a terminal the exit code tells of the failure. Under the service manager the service
    // stops as on a stop request: a failure exit would have the manager start it again.
    serverFailed_ = interactive_;
    stopAsked_ = true;
    changed_.notify_all();
}

}  // namespace agent
