#pragma once
// TFrmWebView: the window of a popup kind, built from its class's row of the class table
// (size, border, caption buttons, key preview, default caption). The kinds with behaviour of
// their own derive from it.

#include "uFrmBase.h"

struct TWebViewFormClass;

class TFrmWebView : public TFrmBase {
    Q_OBJECT
public:
    // className: the window class of the popup's kind; a class outside the table keeps the
    // options as given.
    TFrmWebView(const QString& className, const WindowOptions& options, QWidget* owner);

    // The class's row; nullptr outside the table.
    const TWebViewFormClass* FormRow() const { return FRow; }

private:
    const TWebViewFormClass* FRow;
};
