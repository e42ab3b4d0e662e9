/*
 * Fills the result with the agent's fixed name, version, licence and site, plus an empty Message.
 */
#include "handler.h"

namespace agent {

void WorkInfo(nlohmann::json& result) {
    result["Message"] = "";
    result["Name"] = kServiceName;
    result["Version"] = "1.0.0";
    result["License"] = "Copyright (c) Nemrix. All rights reserved.";
    result["Site"] = "https://nemrix.example";
}

}  // namespace agent
