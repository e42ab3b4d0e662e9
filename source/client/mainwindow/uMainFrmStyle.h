#pragma once
// The main window's look, shared by the files that build its sides and menus: its colours,
// fonts and the small widgets they repeat.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace MainFrmStyle {

// Colours given in the form's BGR notation.
QColor Bgr(quint32 value);

inline const QColor InfoBarColor = Bgr(15047427);
inline const QColor LabelButtonColor = Bgr(7299670);
inline const QColor MenuSelectionColor = Bgr(15198178);
constexpr int EditMaxLength = 50;
constexpr int LogoPanelHeight = 180;

void Fill(QWidget* widget, const QColor& colour);
void SetTextColour(QWidget* widget, const QColor& colour);
QFont MainFont();
QFont Bold(QFont font);
QFont LogoFont(QFont font);
// The log-in side's white top panel with the logo.
QWidget* LogoPanel(QWidget* parent);
QLabel* FieldCaption(const char* name, const QString& text, QWidget* parent);

}  // namespace MainFrmStyle
