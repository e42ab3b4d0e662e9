/*
 * Turns the form's numeric colours into QColor and applies colours and fonts to the widgets that
 * the main window's sides repeat. Fill and SetTextColour work through a widget's own palette,
 * changing just the roles they name. LogoPanel and FieldCaption build on them and return new
 * widgets owned by the parent passed in; placing them in a layout is left to the caller.
 */
#include "uMainFrmStyle.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace MainFrmStyle {

QColor Bgr(quint32 value) {
    // The lowest byte is red and the third blue: 15047427 is 0xE59B03, giving red 3, green 155,
    // blue 229.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void Fill(QWidget* widget, const QColor& colour) {
    // A plain child widget lets its parent's background show through, so without this the Window
    // colour would not be painted.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

QFont MainFont() {
    QFont font(QStringLiteral("돋움"));
    font.setPointSize(9);
    return font;
}

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

QFont LogoFont(QFont font) {
    font.setPixelSize(34);
    font.setBold(true);
    return font;
}

QWidget* LogoPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("PnlLoginTop"));
    panel->setFixedHeight(LogoPanelHeight);
    Fill(panel, Qt::white);
    auto* logo = new QLabel(QStringLiteral("Zephlor"), panel);
    logo->setFont(LogoFont(logo->font()));
    SetTextColour(logo, LabelButtonColor);
    logo->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(logo);
    return panel;
}

QLabel* FieldCaption(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    SetTextColour(label, QColor(0x44, 0x44, 0x44));
    return label;
}

}  // namespace MainFrmStyle
