#pragma once
// The web-view window classes: per class its designed client size, border, caption buttons,
// key preview and default caption. A popup's window options are completed from its class row.

#include <QString>

#include <optional>

#include "uWindowOptions.h"

// Where a class's caption comes from at creation.
enum class TFormCaption {
    None,      // the class sets no caption
    Language,  // language text TextId, with Text as its built-in default
    Designed,  // the designed form's own caption Text
    Empty,     // the caption is set to an empty text
};

struct TWebViewFormClass {
    const char* ClassName;
    int Width, Height;        // designed client size
    int MinWidth, MinHeight;  // designed minimum; 0 for none
    bool Fixed;               // fixed border: neither sized nor maximised
    bool MinimizeIcon;
    bool MaximizeIcon;
    TFormCaption Caption;
    int TextId;
    const char16_t* Text;
    bool KeyPreview;  // Escape closes the window
};

// The row of a class name; nullptr for a class outside the family.
const TWebViewFormClass* FindWebViewFormClass(const QString& className);

// The options of a window of the class: the name's size where it is positive, else the
// designed one; border, caption buttons and key preview from the row.
WindowOptions WebViewFormOptions(const TWebViewFormClass& row, WindowOptions options);

// The caption a window of the class sets at creation; std::nullopt when it sets none.
// Language texts are looked up in the loaded language table.
std::optional<QString> DefaultFormCaption(const TWebViewFormClass& row);
