#pragma once
// TFrmPostit: the sticky note, a border-only window in the note's own colours that puts itself
// above other windows half a second after it was created (and keeps that setting).

#include <QTimer>

#include "uFrmWebView.h"

class TFrmPostit : public TFrmWebView {
    Q_OBJECT
public:
    static constexpr int StartDelayMs = 500;

    TFrmPostit(const WindowOptions& options, QWidget* owner);

private:
    QTimer FTimerStart;
};
