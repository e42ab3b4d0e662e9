#pragma once
// AES in CBC mode with PKCS#5 padding, carried as standard Base64. The empty text stays empty
// both ways. Unpadding is lenient by design (the peer relies on it): the last byte says how many
// bytes to drop, 0 drops nothing, and the dropped bytes are not checked.

#include <string>
#include <string_view>

#include "common_type.h"

namespace nemrixlib {

Result<std::string> CommonCryptAesEncryptCBC(std::string_view key, std::string_view iv,
                                             std::string_view plainText);
Result<std::string> CommonCryptAesDecryptCBC(std::string_view key, std::string_view iv,
                                             std::string_view base64Text);

}  // namespace nemrixlib
