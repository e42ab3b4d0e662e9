/*
 * Mouse events on the drawing surface are passed to the pad object, which holds the picture; each
 * event then asks for a repaint, and the repaint copies the pad's image onto the widget. The form
 * owns both and fills the bottom bar with the controls that set the pad's tool, colour and
 * thickness or undo a stroke. The pad is the shared state, so drawing, undo and the exported JPEG
 * work on the same image.
 */
#include "uHandWritingToDataURLFrm.h"

#include "uImageRules.h"
#include "uJpeg.h"
#include "uMyCommonDialog.h"
#include "uPlugin_lang.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// The surface keeps only a reference to the pad, so the form has to own a pad that exists before
// the surface is made.
TDrawingSurface::TDrawingSurface(THandWritingPad& pad, QWidget* parent)
    : QWidget(parent), FPad(pad) {
    setObjectName(QStringLiteral("ImageMain"));
    // Qt does not clear the background before a paint with this attribute set, so the image drawn
    // in paintEvent has to cover the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
}

void TDrawingSurface::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, FPad.Surface());
}

void TDrawingSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // size() is already the new size here. Qt repaints after a resize, so no update() is needed.
    FPad.Resize(size());
}

void TDrawingSurface::mousePressEvent(QMouseEvent* event) {
    FPad.Press(event->position().toPoint(), event->button());
    update();
}

void TDrawingSurface::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no single changed button, as button() is Qt::NoButton there. The pad
    // therefore gets the set of buttons held down, while Press and Release get the one that
    // changed.
    FPad.Move(event->position().toPoint(), event->buttons());
    update();
}

void TDrawingSurface::mouseReleaseEvent(QMouseEvent* event) {
    FPad.Release(event->position().toPoint(), event->button());
    update();
}

// Static, because the result is passed to the base constructor before this form's own members
// exist.
WindowOptions TFrmHandWritingToDataURL::PadOptions() {
    WindowOptions options;
    options.Skinned = true;
    options.FormKeyName = QStringLiteral("app-handwritingtodataurl");
    options.DirectName = QStringLiteral("app-handwritingtodataurl:0");
    options.DesktopOwned = true;
    options.Activate = true;
    options.PlaceWindow = true;
    options.Registered = true;
    options.ShowMinimize = false;
    options.ShowMaximize = false;
    options.KeyPreview = true;
    options.Width = 600;
    options.Height = 600;
    options.MinWidth = 550;
    options.MinHeight = 200;
    return options;
}

// The pad starts at 596 by 500 and takes the surface's real size at the first resize event. As a
// member it is ready before the constructor body hands it to the surface.
TFrmHandWritingToDataURL::TFrmHandWritingToDataURL(QWidget* owner, const QString& windowName,
                                                   TPageWindowHost host)
    : TFrmDataURLBase(PadOptions(), owner, QStringLiteral("handwriting"), windowName,
                      QStringLiteral("HandWritingToDataURL"), std::move(host)),
      FPad(QSize(596, 500)) {
    setObjectName(QStringLiteral("FrmHandWritingToDataURL"));
    SetSkinCaption(GetPluginLangStr(QStringLiteral("8200"), QStringLiteral("손글씨")));
    ImageMain = new TDrawingSurface(FPad, PanelBase());
    auto* layout = new QVBoxLayout(PanelBase());
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    // Stretch 1 gives all spare height to the surface, while the bar keeps its own height.
    layout->addWidget(ImageMain, 1);
    layout->addWidget(BottomBar());

    // Tools, colour, thickness and undo at the bar's left.
    auto* tools = new QButtonGroup(this);
    const char* const names[] = {"Pencil", "Line", "Rectangle", "Ellipse"};
    const char* const glyphs[] = {"✎", "╱", "▭", "◯"};
    // Insert position in the bar, raised after each control: the tools take 0 to 3, then come
    // colour, thickness and undo at 4, 5 and 6. Controls already in the bar move to the right.
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(BottomBar());
        button->setObjectName(QStringLiteral("Tool") + QLatin1String(names[i]));
        button->setAccessibleName(QLatin1String(names[i]));
        button->setText(QString::fromUtf8(glyphs[i]));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The button's id is its tool value, so the third button, Rectangle, has id 3. The order
        // of names and glyphs has to follow TTool, because the click handler casts the id straight
        // back.
        tools->addButton(button, i + 1);
        BottomLayout()->insertWidget(at++, button);
        ToolButtons[i] = button;
    }
    // idClicked comes only from a click, not from setChecked(), so SelectTool can check a button
    // without being called again.
    connect(tools, &QButtonGroup::idClicked, this,
            [this](int id) { SelectTool(static_cast<THandWritingPad::TTool>(id)); });
    LblDrawColor = new QToolButton(BottomBar());
    LblDrawColor->setObjectName(QStringLiteral("LblDrawColor"));
    LblDrawColor->setAccessibleName(QStringLiteral("Color"));
    LblDrawColor->setFixedSize(24, 24);
    LblDrawColor->setStyleSheet(QStringLiteral("background: black; border: 1px solid gray;"));
    connect(LblDrawColor, &QToolButton::clicked, this, &TFrmHandWritingToDataURL::ChooseColor);
    BottomLayout()->insertWidget(at++, LblDrawColor);
    FlatComboBoxDrawThickness = new QComboBox(BottomBar());
    FlatComboBoxDrawThickness->setObjectName(QStringLiteral("FlatComboBoxDrawThickness"));
    for (int width = 1; width <= 30; ++width) {
        FlatComboBoxDrawThickness->addItem(QString::number(width));
    }
    // Set before the signal is connected, so this first choice does not call SetThickness.
    FlatComboBoxDrawThickness->setCurrentText(QString::number(THandWritingPad::DefaultThickness));
    connect(FlatComboBoxDrawThickness, &QComboBox::currentTextChanged, this,
            [this](const QString& text) {
                bool number = false;
                const int width = text.toInt(&number);
                // Text that is not a whole number leaves the pad's thickness as it was.
                if (number) {
                    FPad.SetThickness(width);
                }
            });
    BottomLayout()->insertWidget(at++, FlatComboBoxDrawThickness);
    ImageUndo = new QToolButton(BottomBar());
    ImageUndo->setObjectName(QStringLiteral("ImageUndo"));
    ImageUndo->setAccessibleName(QStringLiteral("Undo"));
    ImageUndo->setText(QStringLiteral("↶"));
    ImageUndo->setAutoRaise(true);
    connect(ImageUndo, &QToolButton::clicked, this, &TFrmHandWritingToDataURL::UndoStroke);
    BottomLayout()->insertWidget(at++, ImageUndo);
    // Ctrl+Z alone undoes, wherever the focus is in the pad; Ctrl+Shift+Z does not.
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(undo, &QShortcut::activated, this, &TFrmHandWritingToDataURL::UndoStroke);
    SetupFormBounds(true);
    // Needs the filled ToolButtons array. Going through SelectTool makes the pad and the checked
    // button agree from the start.
    SelectTool(THandWritingPad::ToolPencil);
}

void TFrmHandWritingToDataURL::SelectTool(THandWritingPad::TTool tool) {
    FPad.SetTool(tool);
    // Tools 1 to 4 map to ToolButtons[0] to [3]; the test keeps any other value from indexing
    // outside the array. The button group unchecks the previous button.
    if (tool >= THandWritingPad::ToolPencil && tool <= THandWritingPad::ToolEllipse) {
        ToolButtons[tool - 1]->setChecked(true);
    }
}

void TFrmHandWritingToDataURL::UndoStroke() {
    // Repaints only when the pad reports that it took a stroke back.
    if (FPad.Undo()) {
        ImageMain->update();
    }
}

void TFrmHandWritingToDataURL::ChooseColor() {
    TMyColorDialog dialog(this);
    // The dialog opens on the pad's present colour. On cancel both the pad and the colour button
    // stay unchanged.
    dialog.Color = FPad.Color();
    if (dialog.Execute()) {
        FPad.SetColor(dialog.Color);
        // name() writes the colour as #rrggbb, for example #ff0000 for pure red, which the style
        // sheet accepts as it stands.
        LblDrawColor->setStyleSheet(
            QStringLiteral("background: %1; border: 1px solid gray;").arg(dialog.Color.name()));
    }
}

void TFrmHandWritingToDataURL::PrepareJpeg() {
    // Encoded at the time of the call, so the latest strokes are included. The copy is cut to the
    // widget's present size, so a pad image larger than the window does not add parts the user
    // cannot see.
    SetJpeg(EncodeJpeg(FPad.Surface().copy(QRect(QPoint(0, 0), ImageMain->size())),
                       PastedImageQuality));
}
