#pragma once
// Page callbacks: the native side tells the web application about its events by calling a
// function of the main page's window. One builder writes every such call.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <variant>

class QWebEnginePage;

// A callback argument: a text (written as a string literal), a flag, or a number (64-bit).
using TJsArg = std::variant<QString, bool, qint64>;

// "window.<name>(<arguments>);"
QString BuildPageCallback(const QString& name, const QList<TJsArg>& args);

// script, run only when the document it meets is on one of origins ("scheme://host:port"). The
// document's own location decides, read where the page cannot replace it.
QString GuardedPageScript(const QString& script, const QStringList& origins);

// Runs script in page's main frame, only while it shows the web application (its address is on
// one of the application's origins, checked again by the document itself when the script runs);
// false when it was dropped.
bool RunInApplicationPage(QWebEnginePage* page, const QString& script);

class TPageCallbacks {
public:
    // The main browser's page, where every callback runs; none until it exists.
    void SetMainPage(QWebEnginePage* page) { FMainPage = page; }

    // Runs the call in the main page's main frame, after the caller has returned; dropped when
    // there is no main page or it does not show the web application. A page that lacks the
    // function fails inside the page and the client notices nothing.
    void Call(const QString& name, const QList<TJsArg>& args = {});

private:
    QPointer<QWebEnginePage> FMainPage;
};
