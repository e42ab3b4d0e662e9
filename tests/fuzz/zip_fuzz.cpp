// ZIP archives read from memory, as a download arrives: whatever the archive holds, every file
// lands below the target folder, and what the result lists is what is on disk.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include <QBuffer>
#include <QByteArray>

#include "FuzzSupport.h"
#include "uPathText.h"
#include "untUnzip.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("zip");
    scratch.Clear();
    const fs::path target = scratch.Path() / "target";
    // A link in the target folder that points beside it: no entry may write through it.
    const fs::path outside = scratch.Path() / "outside";
    fs::create_directories(target);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, target / "link");

    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TZipExtractResult result;
    try {
        result = ExtractZipStream(buffer, PathToQString(target));
    } catch (const TZipError&) {
        return 0;
    }
    if (result.Count != result.Names.size() || (result.IsComplete() != result.Error.isEmpty())) {
        __builtin_trap();
    }
    if (!fs::is_empty(outside)) {
        __builtin_trap();
    }
    for (const QString& name : result.Names) {
        std::error_code error;
        // Listed as written: "/" between folders.
        if (name.contains(u'\\') || !fs::is_regular_file(target / QStringToPath(name), error)) {
            __builtin_trap();
        }
    }
    return 0;
}
