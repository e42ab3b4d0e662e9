#pragma once
// What a failed load of the main browser's main frame means for the log-in sequence.

#include <QString>
#include <QStringList>

#include <optional>

enum class TLoadErrorAction {
    None,
    DoBeforeLogin,      // the log-in page failed before a log-in began: decide again
    RetryLoginAttempt,  // a log-in step failed on the way: the attempt timer tries again
};

struct TLoadErrorDecision {
    QStringList LogLines;
    TLoadErrorAction Action = TLoadErrorAction::None;
};

// std::nullopt when the web application root is empty.
std::optional<TLoadErrorDecision> RouteMainLoadError(const QString& url, int code, int state,
                                                     const QString& root);
