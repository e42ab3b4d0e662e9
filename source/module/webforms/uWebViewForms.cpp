/*
 * Picks the C++ class for a popup: a name found in the map is built by its own maker, and any
 * other becomes a plain TFrmWebView that is given the name.
 */
#include "uWebViewForms.h"

#include <functional>
#include <map>

#include "uContextMenuFrm.h"
#include "uMessageViewFrm.h"
#include "uPopupFrm.h"
#include "uPostitFrm.h"
#include "uScreenShareFrm.h"
#include "uToastFrm.h"

namespace {

using TMaker = std::function<TFrmWebView*(const WindowOptions&, QWidget*)>;

template <typename Form>
TMaker Maker() {
    // Form must have a constructor taking options and owner. The map keeps only the maker, not the
    // windows it creates.
    return [](const WindowOptions& options, QWidget* owner) { return new Form(options, owner); };
}

const std::map<QString, TMaker>& SpecialForms() {
    // Built on the first call and reused afterwards.
    static const std::map<QString, TMaker> forms{
        {QStringLiteral("TFrmAlarm"), Maker<TFrmAlarm>()},
        {QStringLiteral("TFrmAlarmNotice"), Maker<TFrmAlarmNotice>()},
        {QStringLiteral("TFrmContextMenu"), Maker<TFrmContextMenu>()},
        {QStringLiteral("TFrmPostit"), Maker<TFrmPostit>()},
        {QStringLiteral("TFrmViewMemo"), Maker<TFrmViewMemo>()},
        {QStringLiteral("TFrmViewNote"), Maker<TFrmViewNote>()},
        {QStringLiteral("TFrmScreenShare"), Maker<TFrmScreenShare>()},
        {QStringLiteral("TFrmPopup"), Maker<TFrmPopup>()},
    };
    return forms;
}

}  // namespace

TFrmWebView* CreateWebViewForm(const QString& className, const WindowOptions& options,
                               QWidget* owner) {
    const auto& forms = SpecialForms();
    const auto special = forms.find(className);
    if (special != forms.end()) {
        // The name is not passed on, so a special class has to supply its own, as TFrmAlarm does.
        return special->second(options, owner);
    }
    // Unknown names are not rejected here.
    return new TFrmWebView(className, options, owner);
}
