// TFrmNemrix: the log-in side's pages (log-in, logging in, lock) and their controls.

#include "uMainFrm.h"

#include "uMainFrmController.h"
#include "uMainFrmStyle.h"
#include "uPlugin_lang.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace MainFrmStyle;

// The edit starts as a child of the window and passes to the page when it is added to that page's
// layout. The length limit also cuts text that is pasted or set from code.
QLineEdit* TFrmNemrix::MakeEdit(bool password) {
    auto* edit = new QLineEdit(this);
    edit->setMaxLength(EditMaxLength);
    edit->setFrame(false);
    edit->setMinimumHeight(26);
    edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid #c8c8c8; padding: 0 4px; }"));
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

// Makes a pair: a coloured label, which is returned, and a real push button handed back through
// companion. Both carry the same tag and report their events to the window's eventFilter, so
// either can stand for the same action. The tags used here are 1 for log-in, 2 for cancelling it
// and 3 for releasing the lock. The companion is left as a direct child of the window in no
// layout, so the caller must hide or place it, or it would show in the window's top left corner.
QLabel* TFrmNemrix::MakeLabelButton(const QString& text, int tag, QPushButton*& companion) {
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(36);
    label->setCursor(Qt::PointingHandCursor);
    label->setProperty("tag", tag);
    Fill(label, LabelButtonColor);
    SetTextColour(label, Qt::white);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->installEventFilter(this);
    companion = new QPushButton(text, this);
    companion->setProperty("tag", tag);
    companion->installEventFilter(this);
    return label;
}

// A QLabel with plain text has no clicked signal, so the event filter is what lets the window
// react to a click on the link. The object name must be Latin-1.
QLabel* TFrmNemrix::MakeLinkLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont link = label->font();
    link.setUnderline(true);
    label->setFont(link);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    return label;
}

// Stacks the logo, the normal log-in panel, the certificate panel and the notice panel in one
// column. Both log-in panels exist from the start, with the certificate one hidden, and
// ShowLoginKind swaps them. FPcBase must already exist, since it is the page's parent.
QWidget* TFrmNemrix::BuildLoginPage() {
    auto* page = new QWidget(FPcBase);
    page->setObjectName(QStringLiteral("TsLogin"));
    Fill(page, Qt::white);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogoPanel(page));

    PnlLoginNormal = new QWidget(page);
    PnlLoginNormal->setObjectName(QStringLiteral("PnlLoginNormal"));
    auto* form = new QVBoxLayout(PnlLoginNormal);
    form->setContentsMargins(40, 0, 40, 0);
    form->setSpacing(4);
    EditLoginCompanyCode = MakeEdit(false);
    EditLoginCompanyCode->setObjectName(QStringLiteral("EditLoginCompanyCode"));
    EditLoginID = MakeEdit(false);
    EditLoginID->setObjectName(QStringLiteral("EditLoginID"));
    EditLoginPassword = MakeEdit(true);
    EditLoginPassword->setObjectName(QStringLiteral("EditLoginPassword"));
    EditLoginPassword->setProperty("tag", 1);
    form->addWidget(
        FieldCaption("LblLoginCompanyCode", QStringLiteral("회사코드"), PnlLoginNormal));
    form->addWidget(EditLoginCompanyCode);
    form->addWidget(FieldCaption("LblLoginID", QStringLiteral("아이디"), PnlLoginNormal));
    form->addWidget(EditLoginID);
    form->addWidget(FieldCaption("LblLoginPassword", QStringLiteral("비밀번호"), PnlLoginNormal));
    form->addWidget(EditLoginPassword);
    LblLoginPasswordCapsLockInfo = new QLabel(QStringLiteral("* Caps Lock *"), PnlLoginNormal);
    LblLoginPasswordCapsLockInfo->setObjectName(QStringLiteral("LblLoginPasswordCapsLockInfo"));
    SetTextColour(LblLoginPasswordCapsLockInfo, Qt::red);
    QFont bold = LblLoginPasswordCapsLockInfo->font();
    bold.setBold(true);
    LblLoginPasswordCapsLockInfo->setFont(bold);
    // Hidden widgets take no room in a layout, so the rows below move down while the hint is
    // showing.
    LblLoginPasswordCapsLockInfo->hide();
    form->addWidget(LblLoginPasswordCapsLockInfo);
    form->addSpacing(8);
    // The button must stay directly above the options row, the last item of this form:
    // ShowLoginKind puts it back at that position when it returns from the certificate panel.
    LblBtnLogin = MakeLabelButton(QStringLiteral("로그인"), 1, BtnLogin);
    LblBtnLogin->setObjectName(QStringLiteral("LblBtnLogin"));
    BtnLogin->setObjectName(QStringLiteral("BtnLogin"));
    BtnLogin->hide();
    form->addWidget(LblBtnLogin);
    auto* options = new QHBoxLayout();
    CheckBoxAutoLogin = new QCheckBox(PnlLoginNormal);
    CheckBoxAutoLogin->setObjectName(QStringLiteral("CheckBoxAutoLogin"));
    LblAutoLogin = new QLabel(QStringLiteral("자동로그인"), PnlLoginNormal);
    LblAutoLogin->setObjectName(QStringLiteral("LblAutoLogin"));
    LblAutoLogin->setCursor(Qt::PointingHandCursor);
    LblAutoLogin->installEventFilter(this);
    LblFindPw = MakeLinkLabel("LblFindPw", QStringLiteral("비밀번호찾기"), PnlLoginNormal);
    options->addWidget(CheckBoxAutoLogin);
    options->addWidget(LblAutoLogin);
    options->addStretch(1);
    options->addWidget(LblFindPw);
    form->addLayout(options);
    layout->addWidget(PnlLoginNormal);

    // The certificate user's view: the id alone; the log-in button joins it when it shows.
    PnlLoginPKI = new QWidget(page);
    PnlLoginPKI->setObjectName(QStringLiteral("PnlLoginPKI"));
    auto* pki = new QVBoxLayout(PnlLoginPKI);
    pki->setContentsMargins(40, 0, 40, 0);
    pki->setSpacing(4);
    LblLoginPKIInfo = new QLabel(QStringLiteral("인증서로 로그인합니다."), PnlLoginPKI);
    LblLoginPKIInfo->setObjectName(QStringLiteral("LblLoginPKIInfo"));
    LblLoginPKIInfo->setAlignment(Qt::AlignCenter);
    LblLoginPKIInfo->installEventFilter(this);
    EditLoginIDPKI = MakeEdit(false);
    EditLoginIDPKI->setObjectName(QStringLiteral("EditLoginIDPKI"));
    LblLoginPKIWeb = MakeLinkLabel("LblLoginPKIWeb", QStringLiteral("웹버전 가기"), PnlLoginPKI);
    pki->addWidget(LblLoginPKIInfo);
    pki->addSpacing(8);
    pki->addWidget(EditLoginIDPKI);
    pki->addSpacing(8);
    pki->addWidget(LblLoginPKIWeb, 0, Qt::AlignRight);
    PnlLoginPKI->hide();
    layout->addWidget(PnlLoginPKI);

    // Shown, the notice sits 20 pixels below the log-in panel.
    layout->addSpacing(20);
    PnlLoginNotice = new QWidget(page);
    PnlLoginNotice->setObjectName(QStringLiteral("PnlLoginNotice"));
    // The fixed size keeps the notice at 236 by 110 whatever the window's width. Its layout starts
    // empty and has no margins, so a view added to it gets the whole area.
    PnlLoginNotice->setFixedSize(236, 110);
    auto* notice = new QVBoxLayout(PnlLoginNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PnlLoginNotice, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addSpacing(16);
    // These areas are only collected here; BuildLoginSide installs the event filter on them once
    // the three pages are built. An area added to the list after that would get no filter.
    FCaptionDragAreas << page << PnlLoginNormal << PnlLoginPKI;
    return page;
}

// The order matters: the panels are switched first, because LoginIdEdit reads their hidden state
// to choose the edit that gets the focus.
void TFrmNemrix::ShowLoginKind(bool certificate) {
    QWidget* shown = certificate ? PnlLoginPKI : PnlLoginNormal;
    PnlLoginNormal->setVisible(!certificate);
    PnlLoginPKI->setVisible(certificate);
    // One log-in button serves both views: it sits in the one shown, above its last row.
    if (LblBtnLogin->parentWidget() != shown) {
        // Taking the button out of its old layout first leaves no stale item there. The cast below
        // relies on both panels having been given a QVBoxLayout.
        LblBtnLogin->parentWidget()->layout()->removeWidget(LblBtnLogin);
        auto* layout = static_cast<QVBoxLayout*>(shown->layout());
        // Inserting at count - 1 puts the button before the last item and makes the shown panel
        // its parent. The certificate panel has five items, so the button goes to index 4, above
        // the web link; the normal panel has nine without it, so it goes to index 8, above the
        // options row.
        layout->insertWidget(layout->count() - 1, LblBtnLogin);
        // Changing a widget's parent hides it, so it has to be shown again.
        LblBtnLogin->show();
    }
    LoginIdEdit()->setFocus();
}

QLineEdit* TFrmNemrix::LoginIdEdit() const {
    // isHidden tells whether the panel itself was hidden, so the answer is right even while the
    // window is not on screen; isVisible would be false for both panels then.
    return PnlLoginPKI->isHidden() ? EditLoginID : EditLoginIDPKI;
}

QWidget* TFrmNemrix::BuildLoggingPage() {
    auto* page = new QWidget(FPcBase);
    page->setObjectName(QStringLiteral("TsLoging"));
    Fill(page, Qt::white);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogoPanel(page));
    LblWaitOptimizing = new QLabel(page);
    LblWaitOptimizing->setObjectName(QStringLiteral("LblWaitOptimizing"));
    LblWaitOptimizing->setAlignment(Qt::AlignCenter);
    LblWaitOptimizing->hide();
    LblLogingWait = new QLabel(QStringLiteral("프로그램 최적화 중입니다."), page);
    LblLogingWait->setObjectName(QStringLiteral("LblLogingWait"));
    LblLogingWait->setAlignment(Qt::AlignCenter);
    // The wait text shows with the page (log-in states 2 to 4); the optimizing note only when
    // the controller asks for it.
    layout->addWidget(LblLogingWait);
    layout->addWidget(LblWaitOptimizing);
    // The busy indicator: five lights, one lit after the other.
    auto* scanner = new QWidget(page);
    scanner->setObjectName(QStringLiteral("ScannerLoadingLoging"));
    auto* lights = new QHBoxLayout(scanner);
    lights->addStretch(1);
    for (int i = 0; i < 5; ++i) {
        auto* light = new QLabel(scanner);
        light->setFixedSize(12, 12);
        FScannerLights << light;
        lights->addWidget(light);
    }
    lights->addStretch(1);
    // The timer is only set up here, not started. Until its first tick the lights have no fill of
    // their own.
    FScannerTimer = new QTimer(this);
    FScannerTimer->setInterval(150);
    connect(FScannerTimer, &QTimer::timeout, this, [this] {
        // The step wraps from 4 back to 0, so five lights at 150 ms each make a round of 750 ms.
        // It starts at 0 and is raised before painting, so the second light is the first to be
        // lit. Each tick repaints all five, which turns the previous one grey again.
        FScannerStep = (FScannerStep + 1) % FScannerLights.size();
        for (int i = 0; i < FScannerLights.size(); ++i) {
            Fill(FScannerLights[i],
                 i == FScannerStep ? LabelButtonColor : QColor(0xdd, 0xdd, 0xdd));
        }
    });
    layout->addSpacing(40);
    layout->addWidget(scanner);
    layout->addSpacing(40);
    auto* buttons = new QVBoxLayout();
    buttons->setContentsMargins(40, 0, 40, 0);
    LblBtnLogingCancel = MakeLabelButton(QStringLiteral("로그인 취소"), 2, BtnLogingCancel);
    LblBtnLogingCancel->setObjectName(QStringLiteral("LblBtnLogingCancel"));
    BtnLogingCancel->setObjectName(QStringLiteral("BtnLogingCancel"));
    buttons->addWidget(LblBtnLogingCancel);
    // The real button keeps the keyboard focus out of sight; its label is the one shown.
    BtnLogingCancel->setParent(page);
    // A hidden widget cannot take the focus, so the button is placed above the page's top edge
    // instead. setParent has hidden it, hence the show that follows.
    BtnLogingCancel->move(0, -100);
    BtnLogingCancel->show();
    layout->addLayout(buttons);
    layout->addStretch(1);
    FCaptionDragAreas << page;
    return page;
}

// Unlike the log-in form, this form layout has no parent widget while it is filled. The edit and
// the label button, made as children of the window, move to the page when the form is added to the
// page's layout.
QWidget* TFrmNemrix::BuildLockPage() {
    auto* page = new QWidget(FPcBase);
    page->setObjectName(QStringLiteral("TsLock"));
    Fill(page, Qt::white);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LogoPanel(page));
    auto* form = new QVBoxLayout();
    form->setContentsMargins(40, 0, 40, 0);
    LblLockInfoTitle = new QLabel(QStringLiteral("메신저 잠금 모드"), page);
    LblLockInfoTitle->setObjectName(QStringLiteral("LblLockInfoTitle"));
    QFont title = LblLockInfoTitle->font();
    title.setBold(true);
    // The title is sized relative to the label's font: 9 points would become 12.
    title.setPointSize(title.pointSize() + 3);
    LblLockInfoTitle->setFont(title);
    LblLockInfoTitle->setAlignment(Qt::AlignCenter);
    LblLockReleaseID = new QLabel(page);
    LblLockReleaseID->setObjectName(QStringLiteral("LblLockReleaseID"));
    LblLockReleaseID->setAlignment(Qt::AlignCenter);
    EditLockRelease = MakeEdit(true);
    EditLockRelease->setObjectName(QStringLiteral("EditLockRelease"));
    EditLockRelease->setProperty("tag", 2);
    LblLockPasswordCapsLockInfo = new QLabel(QStringLiteral("* Caps Lock *"), page);
    LblLockPasswordCapsLockInfo->setObjectName(QStringLiteral("LblLockPasswordCapsLockInfo"));
    SetTextColour(LblLockPasswordCapsLockInfo, Qt::red);
    QFont bold = LblLockPasswordCapsLockInfo->font();
    bold.setBold(true);
    LblLockPasswordCapsLockInfo->setFont(bold);
    LblLockPasswordCapsLockInfo->hide();
    LblBtnLockRelease = MakeLabelButton(QStringLiteral("잠금 해제"), 3, BtnLockRelease);
    LblBtnLockRelease->setObjectName(QStringLiteral("LblBtnLockRelease"));
    BtnLockRelease->setObjectName(QStringLiteral("BtnLockRelease"));
    BtnLockRelease->hide();
    form->addWidget(LblLockInfoTitle);
    form->addSpacing(12);
    form->addWidget(LblLockReleaseID);
    LblLockPassword = FieldCaption("LblLockPassword", QStringLiteral("비밀번호"), page);
    form->addWidget(LblLockPassword);
    form->addWidget(EditLockRelease);
    form->addWidget(LblLockPasswordCapsLockInfo);
    form->addSpacing(8);
    form->addWidget(LblBtnLockRelease);
    layout->addLayout(form);
    layout->addStretch(1);
    FCaptionDragAreas << page;
    return page;
}

// Builds the pages, switches off the layouts that can wait, and only then shows the log-in page.
// FPcBase comes first because the page builders use it as parent.
void TFrmNemrix::BuildLoginSide(QWidget* side) {
    FPcBase = new QStackedWidget(side);
    FPcBase->setObjectName(QStringLiteral("PcBase"));
    // The braces run the builders from left to right, and the order must match the indexes
    // PcPageIndex gives, as the array is looked up through it.
    FPcPages = {BuildLoginPage(), BuildLoggingPage(), BuildLockPage()};
    // The other pages join the stack when first shown: the stack measures every page it holds,
    // and their texts need fonts the log-in page does not, which would delay the first show.
    for (QWidget* page : FPcPages) {
        // The pages are already children of the stack widget but not yet in its stack, so one left
        // unhidden would be drawn over the current page.
        page->hide();
    }
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is made hidden: the log-in page's texts are measured, and the fonts they need
    // loaded, when it first shows (setVisible) rather than before the message loop runs. Its two
    // log-in panels too: showing either (ShowLoginKind) lays it out even in a hidden window.
    FDeferredLayouts = {layout, FPcPages[PcPageIndex(TMainView::Login)]->layout(),
                        PnlLoginNormal->layout(), PnlLoginPKI->layout()};
    for (QLayout* deferred : FDeferredLayouts) {
        // A disabled layout keeps its items but does not measure or place them until it is enabled
        // again.
        deferred->setEnabled(false);
    }
    // This has to follow the loop above: with the layouts still enabled, showing the page could
    // measure its texts at once.
    ShowPcPage(TMainView::Login);
    layout->addWidget(FPcBase);
    for (QWidget* area : FCaptionDragAreas) {
        area->installEventFilter(this);
    }
}
