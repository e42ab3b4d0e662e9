#pragma once
// TCommonClass: starting with the session, as an XDG autostart entry (uCommon_autorun.cpp).

#include <QString>

namespace TCommonClass {

void SetAutoRun(const QString& name, const QString& exePath, bool enable);
bool IsAutoRun(const QString& name);

}  // namespace TCommonClass
