#pragma once
// TFrmContextMenu: the page's context menu as a pop-up window at the mouse. It has the input
// while it is open; a press outside it, or the input going elsewhere, closes it.

#include "uContextMenuRules.h"
#include "uFrmWebView.h"

class TFrmContextMenu : public TFrmWebView {
    Q_OBJECT
public:
    TFrmContextMenu(const WindowOptions& options, QWidget* owner);

protected:
    void DoAfterShowForm() override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Apply(TContextMenuVerdict verdict);
    bool HasInput() const;
};
