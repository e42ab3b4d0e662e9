#pragma once
// TCommonClass: texts, addresses and versions (uCommon_text.cpp).

#include <QString>
#include <QStringList>

namespace TCommonClass {

QString GetFileSizeText(qint64 size);
void SplitText(const QString& text, const QString& delimiter, QStringList& list);
QString GetTokenByIndex(const QString& text, const QString& delimiter, int index);
QString GetTextBeforeDot(const QString& text);
QString GetFileExtNoDot(const QString& name);
QString ReplaceAllW(const QString& text, const QString& find, const QString& replacement);
QString GetUrlRoot(const QString& address);
QString GetUrlLastPart(const QString& address);
bool IsSlashAt(const QString& text, int index);
QString IncludeTrailingSlash(const QString& text);
void GetURLParams(const QString& address, QStringList& list);
QString GetTimeSpanText(double seconds);
bool IsNewerVersion(const QString& current, const QString& candidate);
// A relative path that stays below its base: no root, drive or "..", no empty or "." parts,
// no control characters; "\" counts as "/", blanks around it are dropped. The cleaned form with
// "/" separators; empty when the path is empty or refused.
QString SafeRelativePath(const QString& path);

}  // namespace TCommonClass
