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

class TPageCallbacks {
public:
    // The main browser's page, where every callback runs; none until it exists.
    void SetMainPage(QWebEnginePage* page) { FMainPage = page; }

    // Runs the call in the main page's main frame, after the caller has returned; dropped when
    // there is no main page. A page that lacks the function fails inside the page and the
    // client notices nothing.
    void Call(const QString& name, const QList<TJsArg>& args = {});

private:
    QPointer<QWebEnginePage> FMainPage;
};
