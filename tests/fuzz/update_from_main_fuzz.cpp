// The update manifest embedded in the service information, as the server or a man in the middle
// may send it: refused, or every listed entry has a safe name, a safe archive name, a flag and an
// archive digest of 64 lower-case hex digits, the four lists side by side; a refused manifest
// leaves the lists it had, or none, never part of a new one.
#include <cstddef>
#include <cstdint>

#include <QRegularExpression>
#include <QString>

#include "FuzzSupport.h"
#include "uCommon_text.h"
#include "uPathText.h"
#include "uUpdateFromMainJsonInfo.h"

namespace {

bool Parallel(const TUpdateFromMainJsonInfo& info) {
    const qsizetype count = info.Names.size();
    return info.NeedUpdate.size() == count && info.ZipNames.size() == count &&
           info.Sha256s.size() == count;
}

bool IsDigest(const QString& text) {
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    return digest.match(text).hasMatch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::TScratch scratch("update-from-main");
    TUpdateFromMainJsonInfo info([](const QString&) { return QStringLiteral("1.2.3"); },
                                 [](const QString&, const QString&) {});
    // What an earlier read left.
    info.Names = {QStringLiteral("earlier")};
    info.NeedUpdate = {QStringLiteral("N")};
    info.ZipNames = {QStringLiteral("earlier.zip")};
    info.Sha256s = {QString(64, u'0')};
    const QString manifest =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool read = info.GetUpdateFromMainJsonInfo(manifest, 5, PathToQString(scratch.Path()));
    if (!Parallel(info) ||
        (!read && !info.Names.isEmpty() && info.Names != QStringList{QStringLiteral("earlier")})) {
        __builtin_trap();
    }
    if (!read) {
        return 0;
    }
    for (qsizetype i = 0; i < info.Names.size(); ++i) {
        if (TCommonClass::SafeRelativePath(info.Names[i]) != info.Names[i] ||
            TCommonClass::SafeRelativePath(info.ZipNames[i]) != info.ZipNames[i] ||
            (info.NeedUpdate[i] != u"Y" && info.NeedUpdate[i] != u"N") ||
            !IsDigest(info.Sha256s[i])) {
            __builtin_trap();
        }
    }
    return 0;
}
