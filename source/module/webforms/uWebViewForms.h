#pragma once
// Which window a popup opens: the class's own window where it behaves apart, the table-driven
// one otherwise.

#include "uFrmWebView.h"

// The window of a popup of class className (its kind's class); it frees itself when closed.
TFrmWebView* CreateWebViewForm(const QString& className, const WindowOptions& options,
                               QWidget* owner);
