/*
 * Connects toast windows to their animation: a show, a timer tick or a newer toast changes
 * FAnimation, and ApplyStep() then carries the new state to the window and its timer. The window
 * is placed before it is shown, and the animation starts only afterwards. A list shared by the
 * toasts lets a new one find the older ones; it has no lock and relies on widgets living on the
 * GUI thread.
 */
#include "uToastFrm.h"

#include <QList>
#include <QPointer>

#include "uCommon_window.h"
#include "uProductInfo.h"
#include "uSoundInfo.h"

namespace {

QList<QPointer<TFrmToast>>& OpenToasts() {
    static QList<QPointer<TFrmToast>> list;
    return list;
}

}  // namespace

TFrmToast::TFrmToast(const QString& className, TToastStyle style, const WindowOptions& options,
                     QWidget* owner)
    : TFrmWebView(className, options, owner), FStyle(style) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetSkinCaption(QString());
    FTimerGrow.setSingleShot(false);
    connect(&FTimerGrow, &QTimer::timeout, this, &TFrmToast::OnTimerGrow);
    OpenToasts().append(this);
}

TFrmToast::~TFrmToast() {
    // This toast's entry still points to it here, since QPointer is cleared only later, in the
    // base destructors; the second call sweeps out entries already cleared.
    OpenToasts().removeAll(this);
    OpenToasts().removeAll(nullptr);
}

void TFrmToast::DoBeforeShowForm() {
    TFrmWebView::DoBeforeShowForm();
    // A later show keeps the existing animation and its progress.
    if (FAnimation) {
        return;
    }
    // size() is the full size only now: ApplyStep() may shrink the window to the first strip.
    FAnimation.emplace(FStyle, TCommonClass::GetMonitorWorkArea(this), size(),
                       MyInfo.NotifyPopupTime);
    ApplyStep();
}

void TFrmToast::DoAfterShowForm() {
    TFrmWebView::DoAfterShowForm();
    ReplaceOlderToasts();
    if (FAnimation) {
        FAnimation->Start();
        ApplyStep();
    }
}

void TFrmToast::ReplaceOlderToasts() {
    // The loop runs over a copy because ApplyStep() may close a toast, and a toast's destructor
    // changes the shared list.
    for (const QPointer<TFrmToast>& other : QList(OpenToasts())) {
        if (!other || other == this || other->FormClassName() != FormClassName() ||
            !other->FAnimation) {
            continue;
        }
        other->FAnimation->RequestClose();
        other->ApplyStep();
    }
}

void TFrmToast::OnTimerGrow() {
    if (FAnimation) {
        FAnimation->Tick();
        ApplyStep();
    }
}

void TFrmToast::ApplyStep() {
    // Callers must make sure that FAnimation is set.
    const TToastAnimation& animation = *FAnimation;
    if (animation.Closed()) {
        FTimerGrow.stop();
        close();
        return;
    }
    const QRect geometry = animation.Geometry();
    if (geometry.height() > 0) {
        setGeometry(geometry);
    } else {
        hide();  // sunk away; the next tick closes it
    }
    if (const std::optional<int> opacity = animation.Opacity()) {
        TCommonClass::SetWindowAlpha(this, *opacity, false);
    } else if (windowOpacity() < 1.0) {
        setWindowOpacity(1.0);
    }
    const TToastAnimation::TTimer timer = animation.Timer();
    if (!timer.Running) {
        FTimerGrow.stop();
    } else if (!FTimerGrow.isActive() || FTimerGrow.interval() != timer.IntervalMs) {
        FTimerGrow.start(timer.IntervalMs);
    }
}

TFrmAlarm::TFrmAlarm(const WindowOptions& options, QWidget* owner)
    : TFrmToast(QStringLiteral("TFrmAlarm"), TToastStyle::Growing, options, owner) {}

void TFrmAlarm::DoAfterShowForm() {
    // The sound is requested before the base class starts the growth.
    if (ToastPlaysSound(MyInfo.NotifyType, MyInfo.IsAppLocked)) {
        SoundInfo.Play(SoundInfo.NotiSound);
    }
    TFrmToast::DoAfterShowForm();
}

TFrmAlarmNotice::TFrmAlarmNotice(const WindowOptions& options, QWidget* owner)
    : TFrmToast(QStringLiteral("TFrmAlarmNotice"),
                CompositorPresent() ? TToastStyle::NoticeFade : TToastStyle::NoticeGrow, options,
                owner) {}
