// The update manifest as a server or a man in the middle may send it: refused, or every selected
// entry names paths that stay below the installation and an archive digest of 64 hex digits.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QStringList>

#include "FuzzSupport.h"
#include "uGlobal.h"
#include "uLogThread.h"
#include "uPathText.h"
#include "uUpdateJsonInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("update");
    static const bool quiet = (LogThread->Terminate(), true);
    (void)quiet;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TUpdateJsonInfo info(QStringLiteral("http://127.0.0.1/update/update.json"));
    QStringList targets;
    const QString install = PathToQString(scratch.Path());
    const int result = info.GetUpdateJsonInfo(
        body, install, targets, 100, [](const QString&) { return QStringLiteral("1.0.0"); });
    if (result < -1 || result > 2 || (result != 0 && !info.Entries.empty()) ||
        (result == -1) == info.ErrorMessage.isEmpty()) {
        __builtin_trap();
    }
    for (const TUpdateEntry& entry : info.Entries) {
        if (SafeRelativePath(entry.ZipName) != entry.ZipName ||
            SafeRelativePath(entry.UnzipName) != entry.UnzipName ||
            (!entry.UnzipPath.isEmpty() && SafeRelativePath(entry.UnzipPath) != entry.UnzipPath) ||
            (!entry.Sha256.isEmpty() &&
             (entry.Sha256.size() != 64 || entry.Sha256 != entry.Sha256.toLower()))) {
            __builtin_trap();
        }
    }
    for (const QString& target : targets) {
        if (!target.startsWith(install + u'/')) {
            __builtin_trap();
        }
    }
    return 0;
}
