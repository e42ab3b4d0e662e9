#pragma once
// The form of the values an offer hands the receiving side for the headers it writes: the work
// id, the transfer's key, the peer's uid and each entry's checksum and type. The first of those
// headers goes to an address the peer names, so a value out of its form (a line break, say)
// would put bytes of the peer's choosing before whatever listens there; such an offer is refused
// as it arrives.

#include "uP2PFileWorkInfo.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A transfer's key: 144 random bits in URL-safe characters, which fit a header's uid field.
inline constexpr std::string_view P2PFileDataKeyAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
inline constexpr std::size_t P2PFileDataKeyLength = 24;

// What in offer (a receiving job's parameters as the offer gave them) is out of its form;
// std::nullopt when every value keeps to it. The text names the value, never repeats it.
std::optional<std::string> P2PFileOfferFormFault(const TP2PFileWorkParams& offer);
