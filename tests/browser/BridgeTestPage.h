/*
 * Makes bridge values readable in test output, collects what a page reports and turns script
 * results into text that can be compared. GoogleTest finds the PrintTo overloads by argument type
 * when it prints a value. EvalJson waits on the event loop through RunScript, so page events can
 * reach the recording host during that wait.
 */
#pragma once
// What the in-page bridge tests share: an event host that records ordinary prompts and console
// lines, and script evaluation with the value as JSON text.

#include "BrowserEvents.h"
#include "BrowserTestSupport.h"
#include "WebPage.h"
#include "uBridge.h"

#include <QString>

#include <optional>
#include <ostream>
#include <variant>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const TBridgeMessage& message, std::ostream* out) {
    *out << message.Name.toStdString() << '(';
    // Each argument is followed by a space, so Foo with "a" and 1 prints as Foo("a" 1 ).
    for (const TBridgeArg& arg : message.Args) {
        std::visit(
            [out](const auto& v) {
                // QString has no output operator for standard streams and must be converted; any
                // other type in the variant needs one.
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) {
                    *out << '"' << v.toStdString() << "\" ";
                } else {
                    *out << v << ' ';
                }
            },
            arg);
    }
    *out << ')';
}

class BridgeTestEvents : public TBrowserEvents {
public:
    QStringList ordinaryPrompts;
    QStringList consoleLines;

    void OnLoadStart(WebPage&, const QUrl&) override {}
    void OnLoadEnd(WebPage&, const QUrl&, int) override {}
    void OnLoadError(WebPage&, const QUrl&, int, const QString&) override {}
    void OnConsoleMessage(WebPage&, const QString& message, const QString&, int) override {
        consoleLines << message;
    }
    void OnRenderProcessTerminated(WebPage&) override {}
    bool OnBeforeBrowse(WebPage&, const QUrl&, QWebEnginePage::NavigationType, bool) override {
        return true;
    }
    // Other dialog kinds get the same false but are not recorded.
    bool OnJsDialog(WebPage&, TJsDialogKind kind, const QString& message) override {
        if (kind == TJsDialogKind::Prompt) {
            ordinaryPrompts << message;
        }
        return false;
    }
};

// The script's value as JSON text ("undefined" for undefined).
inline QString EvalJson(QWebEnginePage& page, const QString& script) {
    // The script stands inside parentheses, so it must be one expression; a statement would be a
    // syntax error. A text result keeps its JSON quotes, which tells the text 'undefined' from a
    // missing value.
    return RunScript(page, QStringLiteral("(function(){ var v = (%1); return v === undefined ? "
                                          "'undefined' : JSON.stringify(v); })()")
                               .arg(script))
        .toString();
}
