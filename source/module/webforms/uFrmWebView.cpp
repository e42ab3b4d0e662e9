/*
 * Completes the given options from the class's table row before the base window is built, then
 * sets a default caption if none was given.
 */
#include "uFrmWebView.h"

#include "uWebViewFormTable.h"

namespace {

WindowOptions CompletedOptions(const QString& className, const TWebViewFormClass* row,
                               WindowOptions options) {
    options.FormClassName = className;
    return row != nullptr ? WebViewFormOptions(*row, options) : options;
}

}  // namespace

// The row is looked up twice because the base is constructed before FRow exists.
TFrmWebView::TFrmWebView(const QString& className, const WindowOptions& options, QWidget* owner)
    : TFrmBase(CompletedOptions(className, FindWebViewFormClass(className), options), owner),
      FRow(FindWebViewFormClass(className)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // A caption in the name replaces this one at the first show.
    if (FRow != nullptr && options.Caption.isEmpty()) {
        if (const std::optional<QString> caption = DefaultFormCaption(*FRow)) {
            SetSkinCaption(*caption);
        }
    }
}
