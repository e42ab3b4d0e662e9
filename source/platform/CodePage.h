#pragma once
// Conversion between UTF-8 and the 8-bit code page that the product's server and peers speak.

#include <string>
#include <string_view>

namespace platform::codepage {

// The configured code page: $NEMRIX_CODEPAGE, else "CP949".
std::string systemCodePage();

// Both throw std::invalid_argument when iconv does not know codePage.
// Characters the code page lacks become '?'.
std::string fromUtf8(std::string_view utf8, std::string_view codePage = systemCodePage());
// Invalid bytes become U+FFFD.
std::string toUtf8(std::string_view bytes, std::string_view codePage = systemCodePage());

}  // namespace platform::codepage
