#pragma once
// TFrmPopup: the page's plain pop-up, shown above other windows without taking the input.

#include "uFrmWebView.h"

class TFrmPopup : public TFrmWebView {
    Q_OBJECT
public:
    TFrmPopup(const WindowOptions& options, QWidget* owner);
};
