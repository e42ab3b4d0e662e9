#pragma once
// Registry values as nemrix-reg reads them from its command line and prints them.

#include <optional>
#include <string>
#include <string_view>

#include "Registry.h"

namespace regtool {

// The value for ADD's /t and /d. No type means REG_SZ; no data means an empty text, 0 or no
// bytes. Throws UsageError for an unsupported type or data the type cannot hold.
platform::registry::Value parseValue(const std::optional<std::string>& type,
                                     const std::optional<std::string>& data);

std::string typeName(platform::registry::ValueType type);

// Text as is, numbers as 0x-prefixed hexadecimal, bytes as upper-case hexadecimal digits.
std::string dataText(const platform::registry::Value& value);

}  // namespace regtool
