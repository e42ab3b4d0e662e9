/*
 * Checks an offer's values in a fixed order, the work id, the key, the peer's uid and then the
 * entries, and returns the text of the first one out of form. The offer is left unchanged and a
 * fault is reported through the return value, so the caller decides what follows.
 */
#include "P2PFileOfferForm.h"

#include <algorithm>

namespace {

// An empty text passes, so a value that must not be empty needs its own length test, as the work
// id has.
bool AllOf(std::string_view text, std::string_view alphabet) {
    return std::all_of(text.begin(), text.end(),
                       [alphabet](char c) { return alphabet.find(c) != std::string_view::npos; });
}

constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr std::string_view Digits = "0123456789";
constexpr std::size_t WorkIdLength = 24;  // an object id

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xE3 would be negative, fall
        // below 0x20 and count as a control character.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

std::optional<std::string> P2PFileOfferFormFault(const TP2PFileWorkParams& offer) {
    if (offer.WorkId.size() != WorkIdLength || !AllOf(offer.WorkId, HexDigits)) {
        return "the work id is not 24 lower-case hexadecimal digits";
    }
    // A key may be missing, but one that is present must be whole.
    if (!offer.DataKey.empty() && (offer.DataKey.size() != P2PFileDataKeyLength ||
                                   !AllOf(offer.DataKey, P2PFileDataKeyAlphabet))) {
        return "the key is not 24 URL-safe characters";
    }
    if (HasControl(offer.PeerUid)) {
        return "the sender's uid holds a control character";
    }
    for (std::size_t i = 0; i < offer.Files.size(); ++i) {
        const TP2PFileDataDetailInfoFile& entry = offer.Files[i];
        // An empty checksum and type: a folder's checksum, or an entry the offer left null.
        if (!AllOf(entry.Crc, Digits)) {
            return "the checksum of entry " + std::to_string(i) + " is not a decimal number";
        }
        if (entry.Type != "F" && entry.Type != "D" && !entry.Type.empty()) {
            return "the type of entry " + std::to_string(i) + " is neither \"F\" nor \"D\"";
        }
    }
    return std::nullopt;
}
