#pragma once
// The user texts of the log-in sequence: language-table lookups with built-in defaults, and
// "%s" filled by plain replacement (a language file is data, never a format string).

#include <QString>

QString LoginText(int id, const QString& fallback);
QString FillPlaceholder(QString text, const QString& value);
// Caption of every log-in box.
QString LoginBoxCaption();
