#pragma once
// TCommonClass: windows, monitors, zoom and message boxes (uCommon_window.cpp).

#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;
class QWidget;

// Message box buttons, icons and options, and the IDs of the pressed buttons.
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                   MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_APPLMODAL = 0x0, MB_TOPMOST = 0x40000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

namespace TCommonClass {

// level -1 is fully transparent; with sliderScale 0..200 maps to alpha 55..255.
void SetWindowAlpha(QWidget* window, int level, bool sliderScale);
// text, or its longest beginning that fits maxWidth less the width of "..." followed by
// "..."; empty when maxWidth is not wider than "...". size gets the result's extent.
QString GetEllipsisText(const QString& text, const QFontMetrics& metrics, QSize& size,
                        int maxWidth);
void BringFormToFront(QWidget* form);
void ShowFormNoActivate(QWidget* form);
void ShowTopmostNoActivate(QWidget* shadowWindow);
void RefreshZOrder(QWidget* mainWindow);
void CenterWindowOn(QWidget* window, QWidget* other);
QString GetWindowCaption(const QWidget* window);
QString GetWindowClassName(const QWidget* window);
QRect GetMonitorWorkArea(const QWidget* window);
bool RectContains(const QRect& outer, const QRect& inner);
bool IsRectOnScreen(const QRect& rect);
double PercentToZoomLevel(int percent);
int ZoomLevelToPercent(double level);
// flags: the MB_ values above; returns the ID of the pressed button.
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);

}  // namespace TCommonClass
