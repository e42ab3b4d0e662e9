#include "CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <iconv.h>

namespace platform::codepage {
namespace {

struct IconvCloser {
    void operator()(void* handle) const { ::iconv_close(static_cast<iconv_t>(handle)); }
};
using Converter = std::unique_ptr<void, IconvCloser>;

Converter openConverter(std::string_view to, std::string_view from) {
    const iconv_t handle = ::iconv_open(std::string(to).c_str(), std::string(from).c_str());
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        throw std::invalid_argument("no text conversion from " + std::string(from) + " to " +
                                    std::string(to) + ": " + std::strerror(errno));
    }
    return Converter(handle);
}

// The bytes of the UTF-8 character that starts rest: its lead byte and the continuation bytes
// that follow it, so that a broken sequence never swallows the next character.
std::size_t utf8CharacterLength(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest.front());
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t length = 1;
    while (length < expected && length < rest.size() &&
           (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

std::size_t oneByte(std::string_view) {
    return 1;
}

// The output of an iconv run, grown as needed.
class Output {
public:
    explicit Output(std::size_t expected) : text_(expected + 16, '\0') {}
    char** cursor() { return &cursor_; }
    std::size_t* room() { return &room_; }
    void grow() {
        const std::size_t used = text_.size() - room_;
        text_.resize(text_.size() * 2);
        cursor_ = text_.data() + used;
        room_ = text_.size() - used;
    }
    void append(std::string_view bytes) {
        while (room_ < bytes.size()) {
            grow();
        }
        std::memcpy(cursor_, bytes.data(), bytes.size());
        cursor_ += bytes.size();
        room_ -= bytes.size();
    }
    std::string take() && {
        text_.resize(text_.size() - room_);
        return std::move(text_);
    }

private:
    std::string text_;
    char* cursor_ = text_.data();
    std::size_t room_ = text_.size();
};

// True when the character at the start of rest converts on its own. Some converters (glibc's
// CP949 with "\xA2\xE8") consume a bad sequence before they report it; the cursor then already
// stands on the next character, and skipping a byte there would lose it.
bool StartsWithGoodCharacter(iconv_t handle, std::string_view rest) {
    constexpr std::size_t longestCharacter = 4;
    for (std::size_t length = 1; length <= std::min(longestCharacter, rest.size()); ++length) {
        ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
        char buffer[32];
        char* in = const_cast<char*>(rest.data());
        std::size_t left = length;
        char* out = buffer;
        std::size_t room = sizeof buffer;
        if (::iconv(handle, &in, &left, &out, &room) != static_cast<size_t>(-1)) {
            return true;
        }
        if (errno != EINVAL) {
            return false;
        }
    }
    return false;
}

// Converts input; what cannot be converted is replaced by substitute, skipping badLength bytes.
std::string convert(std::string_view input, std::string_view to, std::string_view from,
                    std::string_view substitute, std::size_t (*badLength)(std::string_view)) {
    const Converter converter = openConverter(to, from);
    const auto handle = static_cast<iconv_t>(converter.get());
    Output output(input.size() * 2);
    char* in = const_cast<char*>(input.data());
    std::size_t left = input.size();
    while (left > 0) {
        if (::iconv(handle, &in, &left, output.cursor(), output.room()) !=
            static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            output.grow();
        } else if (errno == EILSEQ || errno == EINVAL) {
            output.append(substitute);
            const std::string_view rest(in, left);
            if (!StartsWithGoodCharacter(handle, rest)) {
                const std::size_t skip = std::min(badLength(rest), left);
                in += skip;
                left -= skip;
            }
            ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
        } else {
            throw std::runtime_error("text conversion from " + std::string(from) + " to " +
                                     std::string(to) + " failed: " + std::strerror(errno));
        }
    }
    // Stateful code pages end with a shift back to their initial state.
    while (::iconv(handle, nullptr, nullptr, output.cursor(), output.room()) ==
               static_cast<size_t>(-1) &&
           errno == E2BIG) {
        output.grow();
    }
    return std::move(output).take();
}

}  // namespace

std::string systemCodePage() {
    const char* configured = std::getenv("NEMRIX_CODEPAGE");
    return configured != nullptr && *configured != '\0' ? configured : "CP949";
}

std::string fromUtf8(std::string_view utf8, std::string_view codePage) {
    return convert(utf8, codePage, "UTF-8", "?", utf8CharacterLength);
}

std::string toUtf8(std::string_view bytes, std::string_view codePage) {
    return convert(bytes, "UTF-8", codePage, "\xEF\xBF\xBD", oneByte);
}

}  // namespace platform::codepage
