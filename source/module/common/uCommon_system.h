#pragma once
// TCommonClass: operating system and user (uCommon_system.cpp).

#include <QString>

class QWidget;

// Memory figures in bytes. The page file's part is played by swap.
struct TMemoryStatus {
    quint64 TotalPhys = 0;
    quint64 AvailPhys = 0;
    quint64 TotalPageFile = 0;
    quint64 AvailPageFile = 0;
    quint64 TotalVirtual = 0;
    quint64 AvailVirtual = 0;
};

namespace TCommonClass {

QString GetOSInfo();
// The version tests choose the modern ways: all true here.
bool IsWin2000OrLater();
bool IsWinXPOrLater();
bool IsVistaOrLater();
bool IsWin7OrLater();
bool IsWin8OrLater();
QString GetLocalUserName();
QString GetSystemLanguageName();
QString GetSystemLanguageAbbr();  // three letters such as "KOR"
// The Windows language id of the system's language, such as 1042; 0 for one it does not name.
int GetSystemDefaultLangID();
QString GetIEVersion();  // always empty: there is no Internet Explorer
TMemoryStatus GetMemoryStatus();
// No Linux form: logged, nothing changes.
void SetImeNative(QWidget* window);
void SetImeAlphaNumeric(QWidget* window);

}  // namespace TCommonClass
