#pragma once
// The forwarded functions that open the page's own native windows: the image window for a
// capture or the clipboard, the handwriting pad and the print window.

#include "uForwardedCalls.h"

#include "uSaveDialogs.h"

void GetCaptureRectangle(const TBridgeMessage& message);
void PasteClipboardImage(const TBridgeMessage& message);
void ShowHandWritingForm(const TBridgeMessage& message);
void PrintText(const TBridgeMessage& message);
void PrintHtml(const TBridgeMessage& message);

// What those windows and the save dialogs need of the client.
TPageWindowHost ClientPageWindowHost();
