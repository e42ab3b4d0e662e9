// The language file as any editor or download may leave it: loaded whatever its bytes and byte-
// order mark, and a line after it is still read (no undecodable byte swallows the line end).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "uGlobal.h"
#include "uLogThread.h"
#include "uPathText.h"
#include "uPlugin_lang.h"

namespace {

// ASCII text in the file's encoding: as it is, or UTF-16 in the byte order of the mark.
std::string Encoded(std::string_view ascii, std::string_view bytes) {
    const bool littleEndian = bytes.starts_with("\xFF\xFE");
    if (!littleEndian && !bytes.starts_with("\xFE\xFF")) {
        return std::string(ascii);
    }
    std::string encoded;
    for (const char c : ascii) {
        encoded += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return encoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("lang");
    static const bool quiet = (LogThread->Terminate(), true);
    (void)quiet;
    // Loading the same path twice is skipped: the runs take turns between two names.
    static int turn = 0;
    const auto file = scratch.Path() / (++turn % 2 ? "lang_1.dat" : "lang_2.dat");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string marker = Encoded("\nIDS_STRING_987654321=marker\n", bytes);
    // A line added after the input must be read, in whatever encoding the file is: unless the
    // input ends inside a UTF-16 code unit or names the entry itself (the first line wins).
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    const bool checked = !utf16 || size % 2 == 0;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes << marker;
    }
    SetPluginLangFile(PathToQString(file));
    if (PluginLangFileName != PathToQString(file)) {
        __builtin_trap();
    }
    (void)GetPluginLangStr(QStringLiteral("1"), QString());
    if (checked && bytes.find(Encoded("987654321", bytes)) == std::string_view::npos &&
        GetPluginLangStr(QStringLiteral("987654321"), QString()) != u"marker") {
        __builtin_trap();
    }
    return 0;
}
