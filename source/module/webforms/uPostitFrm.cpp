/*
 * Forces the border-only style before the base window is built, then starts a one-shot timer that
 * raises the note once the event loop has run.
 */
#include "uPostitFrm.h"

namespace {

WindowOptions OnlyBorderOptions(WindowOptions options) {
    options.OnlyBorder = true;
    return options;
}

}  // namespace

TFrmPostit::TFrmPostit(const WindowOptions& options, QWidget* owner)
    : TFrmWebView(QStringLiteral("TFrmPostit"), OnlyBorderOptions(options), owner) {
    setWindowFlag(Qt::Tool, true);
    FTimerStart.setSingleShot(true);
    FTimerStart.setInterval(StartDelayMs);
    connect(&FTimerStart, &QTimer::timeout, this, [this] { SetStayOnTop(true); });
    FTimerStart.start();
}
