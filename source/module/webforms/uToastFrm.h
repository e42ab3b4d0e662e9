#pragma once
// The notice toasts: TFrmAlarm rises in the bottom right corner of the work area, waits the
// user's notification time and sinks away; TFrmAlarmNotice fades in there (grows where no
// compositor shows translucency) and stays. Neither takes the input focus nor leaves the top
// of the stacking order. A new toast closes the fully grown older ones of its class and lets
// the others close once grown, so toasts never pile up in the corner.

#include <QTimer>

#include <optional>

#include "uFrmWebView.h"
#include "uToastAnimation.h"

class TFrmToast : public TFrmWebView {
    Q_OBJECT
public:
    TFrmToast(const QString& className, TToastStyle style, const WindowOptions& options,
              QWidget* owner);
    ~TFrmToast() override;

    // Empty until the window was placed before its first show.
    const std::optional<TToastAnimation>& Animation() const { return FAnimation; }

protected:
    void DoBeforeShowForm() override;
    void DoAfterShowForm() override;

private:
    void OnTimerGrow();
    void ApplyStep();
    void ReplaceOlderToasts();

    TToastStyle FStyle;
    std::optional<TToastAnimation> FAnimation;
    QTimer FTimerGrow;
};

class TFrmAlarm : public TFrmToast {
    Q_OBJECT
public:
    TFrmAlarm(const WindowOptions& options, QWidget* owner);

protected:
    void DoAfterShowForm() override;
};

class TFrmAlarmNotice : public TFrmToast {
    Q_OBJECT
public:
    TFrmAlarmNotice(const WindowOptions& options, QWidget* owner);
};
