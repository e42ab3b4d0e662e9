#pragma once
// TCommonClass: colours as "#RRGGBB" texts (uCommon_color.cpp), apart from the texts so that a
// program using those needs no graphics library.

#include <QColor>
#include <QString>

namespace TCommonClass {

QString ColorToHex(const QColor& color);
QColor HexToColor(const QString& text, const QColor& defaultColor);

}  // namespace TCommonClass
