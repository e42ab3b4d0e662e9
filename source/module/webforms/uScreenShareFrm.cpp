/*
 * Builds a window with a switchable border and a caption menu whose single action hides the
 * caption.
 */
#include "uScreenShareFrm.h"

#include <QMenu>

#include "uPlugin_lang.h"

namespace {

// Works on a copy, since the base constructor needs the switch set before this class's own body
// runs.
WindowOptions SwitchableOptions(WindowOptions options) {
    options.BorderSwitchable = true;
    return options;
}

}  // namespace

TFrmScreenShare::TFrmScreenShare(const WindowOptions& options, QWidget* owner)
    : TFrmWebView(QStringLiteral("TFrmScreenShare"), SwitchableOptions(options), owner),
      FPopupMenu(new QMenu(this)) {
    QAction* onlyBorder = FPopupMenu->addAction(
        GetPluginLangStr(QStringLiteral("9000"), QStringLiteral("캡션 숨김")));
    onlyBorder->setObjectName(QStringLiteral("MuiOnlyBorderForm"));
    connect(onlyBorder, &QAction::triggered, this, [this] { ChangeOnlyBorderForm(true); });
    SetSkinMenu(FPopupMenu);
}
