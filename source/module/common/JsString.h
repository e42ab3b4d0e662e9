#pragma once
// Script literals for text the client writes into the page: every value passed to a page
// function goes through here, never through plain concatenation.

#include <QString>

// A JavaScript string literal in double quotes: backslash, double quote and line breaks escaped,
// other control characters and the two script line separators as \uXXXX.
QString JsString(const QString& text);

// The script literal true or false.
QString JsBool(bool value);
