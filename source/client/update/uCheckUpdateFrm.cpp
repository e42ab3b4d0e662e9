/*
 * Shows a small notice with the program's title and a status line while an update check runs,
 * without taking the focus. It starts with the checking text; ShowUpdateFound changes the text and
 * sets a flag, and from then on CloseUnlessShowingUpdate leaves the window open. A press on the
 * window drags it.
 */
#include "uCheckUpdateFrm.h"

#include "uLoginTexts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

WindowOptions TFrmCheckUpdate::CheckUpdateOptions() {
    WindowOptions options;
    options.Skinned = false;
    options.FormKeyName = QStringLiteral("app-checkupdate");
    options.DirectName = QStringLiteral("app-checkupdate:0");
    options.Sizeable = false;
    options.FixedSize = true;
    options.ShowMinimize = false;
    options.ShowMaximize = false;
    options.PlaceWindow = true;
    options.Registered = true;
    // It stands in front without taking the keyboard from what the user is doing.
    options.Activate = false;
    options.Width = 230;
    options.Height = 60;
    return options;
}

TFrmCheckUpdate::TFrmCheckUpdate(QWidget* owner) : TFrmBase(CheckUpdateOptions(), owner) {
    setObjectName(QStringLiteral("FrmCheckUpdate"));
    // A popup of its own: no frame of the window manager.
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Options().Width, Options().Height);
    SetOwnPanelLayout(true);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A one-pixel line around the panel.
    QPalette border = palette();
    // The window is filled with the line's colour and the layout keeps the panel one pixel away
    // from each edge, so the line is the uncovered background.
    border.setColor(QPalette::Window, SchemeColor(11));
    setPalette(border);
    setAutoFillBackground(true);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(PanelBase());
    auto* layout = new QVBoxLayout(PanelBase());
    layout->setContentsMargins(1, 8, 1, 8);
    LblTitle = new QLabel(LoginText(1000, QStringLiteral("제플로 메신저")), PanelBase());
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    QFont bold = LblTitle->font();
    bold.setBold(true);
    LblTitle->setFont(bold);
    LblInfo = new QLabel(LoginText(1201, QStringLiteral("업데이트 확인 중")), PanelBase());
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    for (QLabel* label : {LblTitle, LblInfo}) {
        label->setAlignment(Qt::AlignCenter);
        // Presses pass through the labels to what lies beneath, so that dragging also works on the
        // text.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    SetSkinCaption(LoginText(1201, QStringLiteral("업데이트 확인 중")));
    SetupFormBounds(false);
}

void TFrmCheckUpdate::ShowUpdateFound() {
    FShowingUpdate = true;
    LblInfo->setText(LoginText(1231, QStringLiteral("새로운 업데이트가 있습니다")));
}

// Accepts null, for a caller that has no such window. Closing also deletes the form because of
// WA_DeleteOnClose, so the caller must not use a plain pointer to it afterwards.
void TFrmCheckUpdate::CloseUnlessShowingUpdate(TFrmCheckUpdate* form) {
    if (form != nullptr && !form->ShowingUpdate())
        form->close();
}

void TFrmCheckUpdate::mousePressEvent(QMouseEvent* event) {
    // The window and its labels drag like a caption.
    CaptionMouseDown(event->button(), event->position().toPoint());
}
