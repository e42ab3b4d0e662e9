// Window names a page opens popups with: a name is a known kind or none, and the name a parsed
// popup keeps (its target name) reads back as the same popup.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "uPopupChromiumInfo.h"

namespace {

// TargetName is left out of the comparison, so two parses count as the same popup even when they
// keep different target names.
bool SamePopup(const TPopupChromiumInfo& a, const TPopupChromiumInfo& b) {
    return a.Kind == b.Kind && a.KindName == b.KindName && a.FormClass == b.FormClass &&
           a.DirectName == b.DirectName && a.OwnerModal == b.OwnerModal &&
           a.Activate == b.Activate && a.Minimized == b.Minimized && a.Width == b.Width &&
           a.Height == b.Height && a.MinWidth == b.MinWidth && a.MinHeight == b.MinHeight;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Invalid UTF-8 becomes replacement characters here, so the parser gets a valid QString for
    // any input bytes.
    const QString name =
        QString::fromLatin1(PopupNamePrefix) +
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TPopupChromiumInfo info;
    ParsePopupChromiumInfo(name, info);
    if (info.Kind == 0) {
        return 0;
    }
    // The kind name must look up to the same kind, and neither alarm kind may come out with
    // Activate set, whatever the name asked for.
    if (GetPopupKind(info.KindName) != info.Kind ||
        ((info.Kind == pkAlarm || info.Kind == pkAlarmNotice) && info.Activate)) {
        __builtin_trap();
    }
    TPopupChromiumInfo again;
    // TargetName is parsed with the prefix put back in front, as the first name was.
    ParsePopupChromiumInfo(QString::fromLatin1(PopupNamePrefix) + info.TargetName, again);
    if (!SamePopup(info, again)) {
        __builtin_trap();
    }
    TPopupRequest request;
    request.OpenerIsApplication = true;
    request.Cursor = QPoint(10, 10);
    // QSize(-1, -1) is Qt's invalid size; the check below traps if a negative value reaches the
    // decision's width or height, while zero passes.
    request.SavedSize = QSize(-1, -1);
    request.OpenerWorkArea = QSize(1920, 1040);
    const TPopupDecision decision = DecideBeforePopup(info, request);
    if (decision.Action == TPopupAction::OpenOutside || decision.Width < 0 || decision.Height < 0) {
        __builtin_trap();
    }
    return 0;
}
