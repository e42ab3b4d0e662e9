#pragma once
// Reads the page's CallerParam from the request body by its content type: JSON, XML or form
// fields. An empty body reads nothing.

#include <optional>
#include <string>

#include "handler.h"
#include "info.h"

namespace agent {

// std::nullopt on success, else why the body could not be read.
std::optional<std::string> bindCallerParam(const WorkRequest& request,
                                           agentinfo::CallerParam& target);

}  // namespace agent
