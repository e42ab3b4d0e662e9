#pragma once
// The service record in the machine hive, shared by the service backends.

#include <optional>
#include <string>

#include "ServiceControl.h"

namespace platform::service::record {

// std::nullopt when the service has no record.
std::optional<ServiceConfig> read(const std::string& name);
// "" on success, else what failed.
std::string write(const ServiceConfig& config);
std::string erase(const std::string& name);
std::string writeDescription(const std::string& name, const std::string& text);

}  // namespace platform::service::record
