// The language file as any editor or download may leave it: loaded whatever its bytes and byte-
// order mark, and a line after it is still read (no undecodable byte swallows the line end).
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzSupport.h"
#include "uGlobal.h"
#include "uLogThread.h"
#include "uPathText.h"
#include "uPlugin_lang.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("lang");
    static const bool quiet = (LogThread->Terminate(), true);
    (void)quiet;
    // Loading the same path twice is skipped: the runs take turns between two names.
    static int turn = 0;
    const auto file = scratch.Path() / (++turn % 2 ? "lang_1.dat" : "lang_2.dat");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool unicode = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    const std::string_view marker = "\nIDS_STRING_987654321=marker\n";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!unicode) {
            out << marker;
        }
    }
    SetPluginLangFile(PathToQString(file));
    if (PluginLangFileName != PathToQString(file)) {
        __builtin_trap();
    }
    (void)GetPluginLangStr(QStringLiteral("1"), QString());
    // The first line of a name wins: the marker counts unless the input names the entry too.
    if (!unicode && bytes.find("987654321") == std::string_view::npos &&
        GetPluginLangStr(QStringLiteral("987654321"), QString()) != u"marker") {
        __builtin_trap();
    }
    return 0;
}
