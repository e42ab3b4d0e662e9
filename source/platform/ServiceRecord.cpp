/*
 * Translates between a ServiceConfig and the registry values under the service's key. Each
 * function opens the key anew and keeps nothing, so callers see what the hive holds at that
 * moment. Registry exceptions end here: read turns them into std::nullopt, the others into an
 * error text.
 */
#include "ServiceRecord.h"

#include <exception>

#include "Registry.h"

namespace platform::service::record {

namespace reg = platform::registry;

std::optional<ServiceConfig> read(const std::string& name) {
    try {
        const auto key = reg::Key::open(reg::Root::LocalMachine, recordKeyPath(name), false);
        if (!key) {
            return std::nullopt;
        }
        ServiceConfig config;
        config.name = name;
        config.imagePath = key->readString("ImagePath").value_or("");
        config.displayName = key->readString("DisplayName").value_or("");
        config.description = key->readString("Description").value_or("");
        // A record without Start reads as 3, not as the default 2 of ServiceConfig; the record
        // backend refuses only 4, so such a service can still be started.
        config.startType = key->readDword("Start").value_or(3);
        return config;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string write(const ServiceConfig& config) {
    try {
        // Passing true asks for a key to write to, and the result is used without a null check. An
        // exception midway skips the remaining values.
        auto key = reg::Key::open(reg::Root::LocalMachine, recordKeyPath(config.name), true);
        key->writeString("ImagePath", config.imagePath);
        key->writeString("DisplayName", config.displayName);
        key->writeString("Description", config.description);
        key->writeDword("Start", config.startType);
        key->writeDword("Type", 0x10);  // own process
        return {};
    } catch (const std::exception& failure) {
        return "write the record of service " + config.name + ": " + failure.what();
    }
}

std::string erase(const std::string& name) {
    try {
        // The whole key goes, including the failure values that the systemd backend stores beside
        // the configuration.
        if (!reg::Key::deleteTree(reg::Root::LocalMachine, recordKeyPath(name))) {
            return "service " + name + " does not exist";
        }
        return {};
    } catch (const std::exception& failure) {
        return "delete the record of service " + name + ": " + failure.what();
    }
}

std::string writeDescription(const std::string& name, const std::string& text) {
    try {
        // Opened with false so that an unknown name is reported; a key holding only a description
        // would otherwise pass as an existing service.
        auto key = reg::Key::open(reg::Root::LocalMachine, recordKeyPath(name), false);
        if (!key) {
            return "service " + name + " does not exist";
        }
        key->writeString("Description", text);
        return {};
    } catch (const std::exception& failure) {
        return "write the description of service " + name + ": " + failure.what();
    }
}

}  // namespace platform::service::record
