/*
 * Builds the messenger's main window and turns its mouse, key, menu and close events into calls on
 * FController or Main. The constructor stacks two sides, the browser side and a set of log-in,
 * logging and lock pages, then builds the menus, wires the controls and opens the hand-over
 * receiver. ShowView picks side and page, and CurrentView reads the choice back from the two
 * stacks, so no separate view state can drift from the screen. Labels that look like buttons click
 * a real push button, so mouse, Enter and button share one path. FController may be null and is
 * tested at each use.
 */
#include "uMainFrm.h"

#include "HandOver.h"
#include "KeyboardState.h"
#include "uCommon_network.h"
#include "uCommon_shell.h"
#include "uGlobal.h"
#include "uMButtonImage.h"
#include "uMain.h"
#include "uMainFrmController.h"
#include "uParamWork.h"
#include "uPlugin_lang.h"
#include "uSkinArt.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

TFrmNemrix* FrmNemrix = nullptr;

namespace {

// Colours given in the form's BGR notation.
QColor Bgr(quint32 value) {
    // The lowest byte is red, the reverse of the usual RGB order. For example 15047427 is hex
    // E59B03: red 3, green 155, blue 229, a blue tone.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

const QColor InfoBarColor = Bgr(15047427);
const QColor LabelButtonColor = Bgr(7299670);
const QColor MenuSelectionColor = Bgr(15198178);
constexpr int EditMaxLength = 50;
constexpr int LogoPanelHeight = 180;

void Fill(QWidget* widget, const QColor& colour) {
    // Without auto-fill a plain child widget does not paint its own Window colour, and the parent
    // would show through.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// Both roles are set because a label draws its text with WindowText and a push button with
// ButtonText.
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

// The font comes in by value, so the caller's font keeps its weight.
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
    // The three pages start with this panel at the same fixed height and without margins, so the
    // logo stays in place when the page changes.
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

QLabel* FieldCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    SetTextColour(label, QColor(0x44, 0x44, 0x44));
    return label;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void AddSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

// When the platform cannot tell the Caps Lock state, it counts as off and the hint stays hidden.
bool CapsLockOnNow() {
    return platform::keyboard::capsLockOn().value_or(false);
}

}  // namespace

// The lock wins over the log-in state: a locked client that is logged on gets Lock, not Main.
// Without a lock, lsLoggedOut and lsLogin both give the log-in page, and a state that has no case
// of its own counts as still logging in.
TMainView MainViewFor(TLoginState state, bool appLocked) {
    if (appLocked) {
        return TMainView::Lock;
    }
    switch (state) {
        case lsLoggedOut:
        case lsLogin:
            return TMainView::Login;
        case lsLoggedOn:
            return TMainView::Main;
        default:
            return TMainView::Logging;
    }
}

// Called in the constructor's initializer list before the base form exists, so it must not use any
// member of the form.
WindowOptions TFrmNemrix::MainWindowOptions() {
    WindowOptions options;
    options.Skinned = true;
    options.DesktopOwned = true;
    options.Activate = true;
    options.KeepPosition = true;
    options.ShowStayOnTopButton = true;
    options.ShowMainMenuButton = true;
    options.ShowTransparencyGrip = true;
    options.PlaceWindow = true;
    options.OwnerModal = false;
    options.Minimized = false;
    options.Cascade = false;
    options.Registered = false;
    options.Width = 400;
    options.Height = 770;
    options.MinWidth = 375;
    options.MinHeight = 550;
    options.FormKeyName = QStringLiteral("app-main");
    options.DirectName = QStringLiteral("app-main:0");
    options.Caption = QStringLiteral("넴릭스");
    return options;
}

// Measuring a text makes Qt load the font and the fallbacks for its characters. The sample mixes
// Hangul, Latin letters and digits so that each kind is covered, and the measured width is thrown
// away. It only helps when called before these fonts are first needed on screen.
void TFrmNemrix::WarmUpFonts() {
    const QString sample = QStringLiteral("넴릭스 Zephlor 회사코드 0123456789");
    for (const QFont& font :
         {SkinFont(), Bold(SkinFont()), MainFont(), Bold(MainFont()), LogoFont(MainFont())}) {
        QFontMetrics(font).horizontalAdvance(sample);
    }
}

// The order of the steps matters. SetSkinMenu needs the tray menu from BuildMenus, WireControls
// connects widgets made by both Build...Side methods, and ShowView uses the page list and the
// scanner timer. Main is told last, so OnFormCreate receives a complete form with its bounds set.
TFrmNemrix::TFrmNemrix(QWidget* parent)
    : TFrmBase(MainWindowOptions(), parent), FCapsLockOn(CapsLockOnNow) {
    setObjectName(QStringLiteral("FrmNemrix"));
    setWindowTitle(QStringLiteral("넴릭스"));
    // Set before the children are built, because several labels derive a bold or larger font from
    // the one they have at that moment.
    setFont(MainFont());

    FBaseSides = new QStackedWidget(PanelBase());
    FBaseSides->setObjectName(QStringLiteral("PnlBase"));
    FPnlBaseMain = new QWidget(FBaseSides);
    FPnlBaseMain->setObjectName(QStringLiteral("PnlBaseMain"));
    FPnlBasePc = new QWidget(FBaseSides);
    FPnlBasePc->setObjectName(QStringLiteral("PnlBasePc"));
    FBaseSides->addWidget(FPnlBaseMain);
    FBaseSides->addWidget(FPnlBasePc);
    auto* baseLayout = new QVBoxLayout(PanelBase());
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->addWidget(FBaseSides);

    BuildMainSide(FPnlBaseMain);
    BuildLoginSide(FPnlBasePc);
    BuildMenus();
    SetSkinMenu(PopupMenuTrayIcon);
    WireControls();
    ShowView(TMainView::Login);
    setMinimumSize(Options().MinWidth, Options().MinHeight);
    SetupFormBounds(true);

    ListenForHandOver();
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("OnCreate Main"));
    if (Main) {
        Main->OnFormCreate(this);
    }
}

// The controller is told while the form's widgets still exist: Qt deletes the children later, in
// the base class destructor.
TFrmNemrix::~TFrmNemrix() {
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("OnDestroy Main"));
    if (Main) {
        Main->OnFormDestroy();
    }
}

// Stacks two hidden info bars above a splitter that holds the main browser and the bottom panel.
// The browsers themselves arrive later, through SetMainBrowserView and ShowMainBottom.
void TFrmNemrix::BuildMainSide(QWidget* side) {
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Makes one info bar and hands back its label and close button through the reference
    // parameters, so that the caller can store them as members. The bar starts hidden and takes no
    // room in the layout until it is shown.
    const auto infoBar = [&](const char* panelName, const char* labelName, const QString& caption,
                             QLabel*& label, TMButtonImage*& closeButton) {
        auto* panel = new QWidget(side);
        panel->setObjectName(QString::fromLatin1(panelName));
        panel->setFixedHeight(21);
        Fill(panel, InfoBarColor);
        label = new QLabel(caption, panel);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setCursor(Qt::PointingHandCursor);
        SetTextColour(label, Qt::white);
        closeButton = new TMButtonImage(panel);
        closeButton->SetPicture(SkinBitmap(TSkinBitmap::Close));
        closeButton->SetMouseEffect(true);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(6, 0, 2, 0);
        row->addWidget(label, 1);
        row->addWidget(closeButton, 0, Qt::AlignVCenter);
        panel->hide();
        layout->addWidget(panel);
        return panel;
    };
    PnlMainInfoNotice = infoBar("PnlMainInfoNotice", "LblMainInfoNotice",
                                QStringLiteral("새로운 공지사항이 있습니다."), LblMainInfoNotice,
                                BtnCloseMainInfoNotice);
    BtnCloseMainInfoNotice->setObjectName(QStringLiteral("BtnCloseMainInfoNotice"));
    PnlMainInfoUpdate = infoBar("PnlMainInfoUpdate", "LblMainInfoUpdate",
                                QStringLiteral("새로운 업데이트가 있습니다."), LblMainInfoUpdate,
                                BtnCloseMainInfoUpdate);
    BtnCloseMainInfoUpdate->setObjectName(QStringLiteral("BtnCloseMainInfoUpdate"));

    SplitterMainContentsBottom = new QSplitter(Qt::Vertical, side);
    SplitterMainContentsBottom->setObjectName(QStringLiteral("SplitterMainContentsBottom"));
    SplitterMainContentsBottom->setHandleWidth(4);
    // A drag stops at a pane's minimum height instead of folding the pane away, so the user cannot
    // drag the bottom panel below its 100 pixels.
    SplitterMainContentsBottom->setChildrenCollapsible(false);
    PnlChromiumMain = new QWidget(SplitterMainContentsBottom);
    PnlChromiumMain->setObjectName(QStringLiteral("PnlChromiumMain"));
    Fill(PnlChromiumMain, Qt::white);
    auto* browserLayout = new QVBoxLayout(PnlChromiumMain);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->setSpacing(0);
    LblChromiumMainBottom = new QLabel(PnlChromiumMain);
    LblChromiumMainBottom->setObjectName(QStringLiteral("LblChromiumMainBottom"));
    LblChromiumMainBottom->setFixedHeight(1);
    LblChromiumMainBottom->setCursor(Qt::PointingHandCursor);
    Fill(LblChromiumMainBottom, Qt::red);
    LblChromiumMainBottom->hide();
    // Keeps the one-pixel line at the bottom edge while there is no browser; SetMainBrowserView
    // removes this stretch.
    browserLayout->addStretch(1);
    browserLayout->addWidget(LblChromiumMainBottom);
    PnlMainContentsBottom = new QWidget(SplitterMainContentsBottom);
    PnlMainContentsBottom->setObjectName(QStringLiteral("PnlMainContentsBottom"));
    PnlMainContentsBottom->setMinimumHeight(100);
    Fill(PnlMainContentsBottom, Qt::white);
    auto* bottomLayout = new QVBoxLayout(PnlMainContentsBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    SplitterMainContentsBottom->addWidget(PnlChromiumMain);
    SplitterMainContentsBottom->addWidget(PnlMainContentsBottom);
    // When the window grows or shrinks, the browser takes the difference and the bottom panel
    // keeps its height.
    SplitterMainContentsBottom->setStretchFactor(0, 1);
    SplitterMainContentsBottom->setStretchFactor(1, 0);
    PnlMainContentsBottom->hide();
    layout->addWidget(SplitterMainContentsBottom, 1);
}

// The form is only the first parent: a layout that takes the edit moves it to the widget the
// layout belongs to. Text is cut off at EditMaxLength, also when it is pasted or set by code.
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

// Makes a pair: the label is the coloured face, and the push button in companion carries the
// clicked signal that WireControls connects. Both get the same tag, 1 for log-in, 2 for cancel and
// 3 for unlock, from which HoverLabelButton finds the label to recolour. The caller decides
// whether the companion is laid out or hidden.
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
    // A QLabel has no clicked signal, so eventFilter has to recognise the click and pass it to the
    // companion.
    label->installEventFilter(this);
    companion = new QPushButton(text, this);
    companion->setProperty("tag", tag);
    companion->installEventFilter(this);
    return label;
}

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
    form->addWidget(FieldCaption(QStringLiteral("회사코드"), PnlLoginNormal));
    form->addWidget(EditLoginCompanyCode);
    form->addWidget(FieldCaption(QStringLiteral("아이디"), PnlLoginNormal));
    form->addWidget(EditLoginID);
    form->addWidget(FieldCaption(QStringLiteral("비밀번호"), PnlLoginNormal));
    form->addWidget(EditLoginPassword);
    LblLoginPasswordCapsLockInfo = new QLabel(QStringLiteral("* Caps Lock *"), PnlLoginNormal);
    LblLoginPasswordCapsLockInfo->setObjectName(QStringLiteral("LblLoginPasswordCapsLockInfo"));
    SetTextColour(LblLoginPasswordCapsLockInfo, Qt::red);
    QFont bold = LblLoginPasswordCapsLockInfo->font();
    bold.setBold(true);
    LblLoginPasswordCapsLockInfo->setFont(bold);
    LblLoginPasswordCapsLockInfo->hide();
    form->addWidget(LblLoginPasswordCapsLockInfo);
    form->addSpacing(8);
    LblBtnLogin = MakeLabelButton(QStringLiteral("로그인"), 1, BtnLogin);
    LblBtnLogin->setObjectName(QStringLiteral("LblBtnLogin"));
    BtnLogin->setObjectName(QStringLiteral("BtnLogin"));
    // The button is hidden and in no layout, yet click() still emits clicked, because that needs
    // an enabled button and not a visible one. The label and Enter both rely on this.
    BtnLogin->hide();
    form->addWidget(LblBtnLogin);
    auto* options = new QHBoxLayout();
    // The box has no text of its own. LblAutoLogin serves as its caption, and clicks on that label
    // toggle the box through eventFilter.
    CheckBoxAutoLogin = new QCheckBox(PnlLoginNormal);
    CheckBoxAutoLogin->setObjectName(QStringLiteral("CheckBoxAutoLogin"));
    LblAutoLogin = new QLabel(QStringLiteral("자동로그인"), PnlLoginNormal);
    LblAutoLogin->setObjectName(QStringLiteral("LblAutoLogin"));
    LblAutoLogin->setCursor(Qt::PointingHandCursor);
    LblAutoLogin->installEventFilter(this);
    LblFindPw = new QLabel(QStringLiteral("<u>비밀번호찾기</u>"), PnlLoginNormal);
    LblFindPw->setObjectName(QStringLiteral("LblFindPw"));
    LblFindPw->setCursor(Qt::PointingHandCursor);
    LblFindPw->installEventFilter(this);
    options->addWidget(CheckBoxAutoLogin);
    options->addWidget(LblAutoLogin);
    options->addStretch(1);
    options->addWidget(LblFindPw);
    form->addLayout(options);
    layout->addWidget(PnlLoginNormal);

    PnlLoginPKI = new QWidget(page);
    PnlLoginPKI->setObjectName(QStringLiteral("PnlLoginPKI"));
    auto* pki = new QVBoxLayout(PnlLoginPKI);
    EditLoginIDPKI = MakeEdit(false);
    EditLoginIDPKI->setObjectName(QStringLiteral("EditLoginIDPKI"));
    pki->addWidget(EditLoginIDPKI);
    PnlLoginPKI->hide();
    layout->addWidget(PnlLoginPKI);

    layout->addStretch(1);
    PnlLoginNotice = new QWidget(page);
    PnlLoginNotice->setObjectName(QStringLiteral("PnlLoginNotice"));
    // The fixed size keeps the place of the notice free before its browser arrives, so the page
    // does not shift when SetNoticeBrowserView fills it.
    PnlLoginNotice->setFixedSize(236, 110);
    auto* notice = new QVBoxLayout(PnlLoginNotice);
    notice->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PnlLoginNotice, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    // A left press on these areas can move the window like a caption; BuildLoginSide installs the
    // filters after all the pages have added theirs.
    FCaptionDragAreas << page << PnlLoginNormal;
    return page;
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
    LblWaitOptimizing->hide();
    LblLogingWait = new QLabel(QStringLiteral("프로그램 최적화 중입니다."), page);
    LblLogingWait->setObjectName(QStringLiteral("LblLogingWait"));
    LblLogingWait->setAlignment(Qt::AlignCenter);
    LblLogingWait->hide();
    layout->addWidget(LblWaitOptimizing);
    layout->addWidget(LblLogingWait);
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
    // The timer is only prepared here. ShowView starts it for the logging page and stops it for
    // the other views, so it does not repaint hidden lights.
    FScannerTimer = new QTimer(this);
    FScannerTimer->setInterval(150);
    connect(FScannerTimer, &QTimer::timeout, this, [this] {
        // The step wraps at the number of lights: with five of them, 4 is followed by 0, and one
        // round takes 5 x 150 = 750 ms.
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
    // Unlike BtnLogin, this button has a place in the layout below its label.
    buttons->addWidget(BtnLogingCancel);
    layout->addLayout(buttons);
    layout->addStretch(1);
    FCaptionDragAreas << page;
    return page;
}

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
    // Computed once from the label's present size, so 9 points become 12. A later font change on
    // the form does not alter this size.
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
    form->addWidget(LblLockInfoTitle);
    form->addSpacing(12);
    form->addWidget(LblLockReleaseID);
    form->addWidget(FieldCaption(QStringLiteral("비밀번호"), page));
    form->addWidget(EditLockRelease);
    form->addWidget(LblLockPasswordCapsLockInfo);
    form->addSpacing(8);
    form->addWidget(LblBtnLockRelease);
    form->addWidget(BtnLockRelease);
    layout->addLayout(form);
    layout->addStretch(1);
    FCaptionDragAreas << page;
    return page;
}

void TFrmNemrix::BuildLoginSide(QWidget* side) {
    FPcBase = new QStackedWidget(side);
    FPcBase->setObjectName(QStringLiteral("PcBase"));
    // The order must match PcPageIndex: log-in 0, logging 1, lock 2. FPcBase has to exist first,
    // since the pages are created as its children.
    FPcPages = {BuildLoginPage(), BuildLoggingPage(), BuildLockPage()};
    // The other pages join the stack when first shown: the stack measures every page it holds,
    // and their texts need fonts the log-in page does not, which would delay the first show.
    for (QWidget* page : FPcPages) {
        // The pages are already children of the stack widget without being managed by it. If they
        // were not hidden, they would appear on top of the current page once the window is shown.
        page->hide();
    }
    ShowPcPage(TMainView::Login);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPcBase);
    for (QWidget* area : FCaptionDragAreas) {
        area->installEventFilter(this);
    }
}

void TFrmNemrix::BuildMenus() {
    const QString style = QStringLiteral(
                              "QMenu { background: white; border: 1px solid #c8c8c8; }"
                              "QMenu::item { padding: 4px 24px; color: black; }"
                              "QMenu::item:selected { background: %1; }")
                              .arg(MenuSelectionColor.name());
    PopupMenuTrayIcon = new QMenu(this);
    PopupMenuTrayIcon->setObjectName(QStringLiteral("PopupMenuTrayIcon"));
    PopupMenuTrayIcon->setStyleSheet(style);
    QMenu* tray = PopupMenuTrayIcon;
    // Wraps an operation so that FController is tested when the item is triggered, not when the
    // menu is built. The menus can therefore be made before a controller is set, and a later
    // change of controller takes effect at once. The returned closure holds copies of the form
    // pointer and the operation, so it outlives this local helper.
    const auto call = [this](auto operation) {
        return [this, operation] {
            if (FController != nullptr) {
                operation(*FController);
            }
        };
    };
    connect(AddItem(tray, "MuiOpen", QStringLiteral("열기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.OnFormOpen(true, false); }));
    connect(AddItem(tray, "MuiRefresh", QStringLiteral("새로고침")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.RefreshMain(); }));
    connect(AddItem(tray, "MuiLock", QStringLiteral("메신저 잠금")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.SetAppLock(true, false, QString(), false); }));
    connect(AddItem(tray, "MuiLockSimple", QStringLiteral("메신저 임시잠금")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.SetAppLockSimple(true); }));
    connect(AddItem(tray, "MuiLogout", QStringLiteral("로그아웃")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.StopLoginAction(false, false); }));
    AddSeparator(tray, "MuiLine1");
    connect(AddItem(tray, "MuiSetting", QStringLiteral("환경설정")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.ShowSettingForm(); }));
    connect(AddItem(tray, "MuiMyProfile", QStringLiteral("개인정보 변경")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.ShowMyProfile(); }));
    // Works without a controller, and reads the folder at the click, so a change of the setting is
    // picked up.
    connect(AddItem(tray, "MuiOpenFileFolder", QStringLiteral("파일폴더 열기")),
            &QAction::triggered, this, [] { TCommonClass::OpenFile(MyInfo.ReceivedFileFolder); });
    connect(AddItem(tray, "MuiAbout", QStringLiteral("프로그램 정보")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.ShowAboutForm(); }));
    // These two and the FAQ and question items have no work; the tray menu keeps them hidden.
    AddItem(tray, "MuiGoAdmin", QStringLiteral("메신저 관리자"));
    AddItem(tray, "MuiGoAdmin_Filebox", QStringLiteral("파일박스 관리자"));
    connect(AddItem(tray, "MuiShortcutKey", QStringLiteral("단축키 안내")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.ShowShortcutKeyForm(); }));
    AddSeparator(tray, "MuiLine2");
    connect(AddItem(tray, "MuiGoWeb", QStringLiteral("웹버전 가기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.GoWebSite(); }));
    connect(AddItem(tray, "MuiGoHelp", QStringLiteral("도움말 보기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.GoHelpSite(); }));
    connect(AddItem(tray, "MuiGoNotice", QStringLiteral("공지사항 보기")), &QAction::triggered,
            this, call([](TMainFormController& c) { c.GoNemrixNoticeSite(); }));
    AddItem(tray, "MuiGoFaq", QStringLiteral("메신저 FAQ"));
    AddItem(tray, "MuiGoQna", QStringLiteral("메신저 문의하기"));
    AddSeparator(tray, "MuiLine3");
    connect(AddItem(tray, "MuiExit", QStringLiteral("끝내기")), &QAction::triggered, this,
            call([](TMainFormController& c) { c.TerminateApp(QStringLiteral("MuiExit")); }));
    // Emitted before the menu appears, so the controller can update which items are visible on
    // each opening, to suit the log-in and lock state of that moment.
    connect(tray, &QMenu::aboutToShow, this,
            call([this](TMainFormController& c) { c.TrayMenuPopup(PopupMenuTrayIcon); }));

    // Binds an item to one edit command for the main page. The command is copied into the
    // connected closure; the reference capture is used only while this method runs.
    const auto frameCommand = [&](QMenu* menu, const char* name, const QString& caption,
                                  TMenuFrameCommand command) {
        connect(AddItem(menu, name, caption), &QAction::triggered, this,
                call([command](TMainFormController& c) { c.MenuFrameCommand(command); }));
    };
    PopupMenuSelection = new QMenu(this);
    PopupMenuSelection->setObjectName(QStringLiteral("PopupMenuSelection"));
    PopupMenuSelection->setStyleSheet(style);
    frameCommand(PopupMenuSelection, "MuiSelection_Copy", QStringLiteral("복사"),
                 TMenuFrameCommand::Copy);
    PopupMenuEditable = new QMenu(this);
    PopupMenuEditable->setObjectName(QStringLiteral("PopupMenuEditable"));
    PopupMenuEditable->setStyleSheet(style);
    frameCommand(PopupMenuEditable, "MuiEditable_Undo", QStringLiteral("실행 취소"),
                 TMenuFrameCommand::Undo);
    frameCommand(PopupMenuEditable, "MuiEditable_Redo", QStringLiteral("다시 실행"),
                 TMenuFrameCommand::Redo);
    PopupMenuEditable->addSeparator();
    frameCommand(PopupMenuEditable, "MuiEditable_Cut", QStringLiteral("잘라내기"),
                 TMenuFrameCommand::Cut);
    frameCommand(PopupMenuEditable, "MuiEditable_Copy", QStringLiteral("복사"),
                 TMenuFrameCommand::Copy);
    frameCommand(PopupMenuEditable, "MuiEditable_Paste", QStringLiteral("붙여넣기"),
                 TMenuFrameCommand::Paste);
    frameCommand(PopupMenuEditable, "MuiEditable_Delete", QStringLiteral("삭제"),
                 TMenuFrameCommand::Delete);
    frameCommand(PopupMenuEditable, "MuiEditable_SelectAll", QStringLiteral("전체 선택"),
                 TMenuFrameCommand::SelectAll);
}

// Connects the controls to the controller. The log-in, cancel and unlock handlers also serve the
// label faces and the Enter key, because eventFilter calls click() on these same buttons instead
// of repeating their work.
void TFrmNemrix::WireControls() {
    const auto login = [this] {
        if (FController != nullptr) {
            FController->DoLoginByForm();
        }
    };
    const auto unlock = [this] {
        if (FController != nullptr) {
            FController->DoLockRelease();
        }
    };
    connect(BtnLogin, &QPushButton::clicked, this, login);
    connect(BtnLockRelease, &QPushButton::clicked, this, unlock);
    connect(BtnLogingCancel, &QPushButton::clicked, this, [this] {
        if (FController != nullptr) {
            FController->StopLoginAction(false, false);
        }
    });
    // The clicked signal comes from the user and not from setChecked, so code that sets the box
    // does not change MyInfo.AutoLogin by this route.
    connect(CheckBoxAutoLogin, &QCheckBox::clicked, this,
            [this] { MyInfo.AutoLogin = CheckBoxAutoLogin->isChecked(); });
    connect(BtnCloseMainInfoUpdate, &TMButtonImage::Clicked, this, [this] {
        if (FController != nullptr) {
            FController->ShowNewUpdate(false, false);
        }
    });
    connect(BtnCloseMainInfoNotice, &TMButtonImage::Clicked, this, [this] {
        if (FController != nullptr) {
            FController->ShowNewNotice(false);
        }
    });
    connect(SplitterMainContentsBottom, &QSplitter::splitterMoved, this, [this] {
        if (FController != nullptr) {
            FController->MainContentsBottomResized(PnlMainContentsBottom->height());
        }
    });
    // The edits are watched for Enter, and the two password edits also for the Caps Lock hint; the
    // labels are watched for clicks. The label buttons, LblAutoLogin and LblFindPw already got
    // their filter when they were made.
    for (QWidget* watched :
         {static_cast<QWidget*>(EditLoginCompanyCode), static_cast<QWidget*>(EditLoginID),
          static_cast<QWidget*>(EditLoginPassword), static_cast<QWidget*>(EditLockRelease),
          static_cast<QWidget*>(LblMainInfoUpdate), static_cast<QWidget*>(LblMainInfoNotice),
          static_cast<QWidget*>(LblChromiumMainBottom)}) {
        watched->installEventFilter(this);
    }
}

// An edit other than EditLoginPassword is taken for the lock page's, so only the two password
// edits may be passed. The state is asked through FCapsLockOn on each call and not remembered.
void TFrmNemrix::UpdateCapsLockHint(QLineEdit* edit) {
    QLabel* hint =
        edit == EditLoginPassword ? LblLoginPasswordCapsLockInfo : LblLockPasswordCapsLockInfo;
    hint->setVisible(FCapsLockOn());
}

// The label is recoloured even when the event came from its companion button, since both carry the
// same tag. A tag other than 1 or 2 means the unlock label; the caller has already ruled out 0,
// the value of a widget without a tag.
void TFrmNemrix::HoverLabelButton(int tag, bool over) {
    QLabel* label = tag == 1 ? LblBtnLogin : tag == 2 ? LblBtnLogingCancel : LblBtnLockRelease;
    const TSchemeColors& colours = SchemeColors();
    SetTextColour(label, over ? colours[ButtonTextColorOver] : colours[ButtonTextColor]);
}

void TFrmNemrix::LblAutoLoginClick() {
    CheckBoxAutoLogin->setChecked(!CheckBoxAutoLogin->isChecked());
    // The setting is written here as well, because setChecked does not emit clicked and the
    // handler in WireControls therefore does not run.
    MyInfo.AutoLogin = CheckBoxAutoLogin->isChecked();
}

void TFrmNemrix::LblMainInfoUpdateClick() {
    if (FController != nullptr) {
        // The tag selects the flags: 3 gives true and false, 4 gives false and true. Other values,
        // such as the 0 that ResetInfoBars leaves, give false for both.
        FController->AskStartUpdate(LblMainInfoUpdateTag == 3, LblMainInfoUpdateTag == 4);
    }
}

// Handles events of the watched children before they see them. Returning true swallows an event;
// falling through to the base filter lets it continue. The tests run in order: Enter in an edit,
// the Caps Lock hint, hover colours, label clicks, then window dragging. The hover part does not
// return, so the same event still reaches its widget.
bool TFrmNemrix::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    const int tag = watched->property("tag").toInt();
    // Enter in an edit is consumed and clicks its page's button.
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are
        // accepted.
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && (watched == EditLoginCompanyCode || watched == EditLoginID ||
                      watched == EditLoginPassword)) {
            BtnLogin->click();
            return true;
        }
        if (enter && watched == EditLockRelease) {
            BtnLockRelease->click();
            return true;
        }
    }
    // The hint is refreshed on focus and after each key release, so pressing Caps Lock inside the
    // edit updates it without any typing. On leaving the edit it is hidden whatever the state. The
    // result is false because the edit needs these events for its cursor and input.
    if ((watched == EditLoginPassword || watched == EditLockRelease) &&
        (type == QEvent::FocusIn || type == QEvent::KeyRelease || type == QEvent::FocusOut)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (type == QEvent::FocusOut) {
            (edit == EditLoginPassword ? LblLoginPasswordCapsLockInfo : LblLockPasswordCapsLockInfo)
                ->hide();
        } else {
            UpdateCapsLockHint(edit);
        }
        return false;
    }
    const bool labelButton =
        watched == LblBtnLogin || watched == LblBtnLogingCancel || watched == LblBtnLockRelease;
    // Focus counts like the mouse pointer here, so moving with the keyboard to a companion button
    // highlights its label too.
    if ((labelButton || watched == BtnLogin || watched == BtnLogingCancel ||
         watched == BtnLockRelease) &&
        tag >= 1) {
        if (type == QEvent::Enter || type == QEvent::FocusIn) {
            HoverLabelButton(tag, true);
        } else if (type == QEvent::Leave || type == QEvent::FocusOut) {
            HoverLabelButton(tag, false);
        }
    }
    // A label click counts on release, and only if the pointer is still inside the label. As with
    // a normal button, the user can press, move off and let go to cancel.
    if (type == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && widget != nullptr &&
        widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        if (watched == LblBtnLogin) {
            // Goes through the push button, so a disabled button also blocks clicks on its label.
            BtnLogin->click();
            return true;
        }
        if (watched == LblBtnLogingCancel) {
            BtnLogingCancel->click();
            return true;
        }
        if (watched == LblBtnLockRelease) {
            BtnLockRelease->click();
            return true;
        }
        if (watched == LblAutoLogin) {
            LblAutoLoginClick();
            return true;
        }
        if (watched == LblMainInfoUpdate) {
            LblMainInfoUpdateClick();
            return true;
        }
        if (watched == LblFindPw) {
            if (FController != nullptr) {
                FController->GoFindPasswordSite();
            }
            return true;
        }
        // Both the notice text and the line above the bottom panel lead to the notices. The bar is
        // closed right after, since the notice then counts as seen.
        if (watched == LblMainInfoNotice || watched == LblChromiumMainBottom) {
            if (FController != nullptr) {
                FController->GoNemrixNoticeSite();
                FController->ShowNewNotice(false);
            }
            return true;
        }
    }
    if (type == QEvent::MouseButtonPress && FCaptionDragAreas.contains(widget)) {
        auto* press = static_cast<QMouseEvent*>(event);
        // CaptionMouseDown gets the position in the form's coordinates. The event's own position
        // is relative to the page, which lies further in, so it is converted by way of the screen
        // position.
        CaptionMouseDown(press->button(), mapFromGlobal(press->globalPosition().toPoint()));
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

// The controller sees the key first and can use it up; with TMainFormHost this is Escape outside
// the main view. Keys that a focused child has consumed do not get this far.
void TFrmNemrix::keyPressEvent(QKeyEvent* event) {
    if (FController != nullptr && FController->FormKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    TFrmBase::keyPressEvent(event);
}

// Main changes only the outer stack, so the page last shown on the log-in side stays current
// underneath. For the other views the side is switched and then the page chosen.
void TFrmNemrix::ShowView(TMainView view) {
    if (view == TMainView::Main) {
        FBaseSides->setCurrentWidget(FPnlBaseMain);
    } else {
        FBaseSides->setCurrentWidget(FPnlBasePc);
        ShowPcPage(view);
    }
    if (view == TMainView::Logging) {
        FScannerTimer->start();
    } else {
        FScannerTimer->stop();
    }
}

void TFrmNemrix::ShowPcPage(TMainView view) {
    QWidget* page = FPcPages[PcPageIndex(view)];
    // A page joins the stack on its first showing and only then, since setCurrentWidget needs a
    // widget that the stack already holds. Main must not be passed: it has no page here and
    // PcPageIndex would give it the lock page.
    if (FPcBase->indexOf(page) < 0) {
        FPcBase->addWidget(page);
    }
    FPcBase->setCurrentWidget(page);
}

int TFrmNemrix::PcPageIndex(TMainView view) {
    // The positions follow the order in which BuildLoginSide fills FPcPages; a new page has to be
    // added in both places.
    return view == TMainView::Login ? 0 : view == TMainView::Logging ? 1 : 2;
}

// The outer stack is asked first, because the inner one still has a current page while the main
// side is showing. Lock is what remains when neither the log-in nor the logging page is current.
TMainView TFrmNemrix::CurrentView() const {
    if (FBaseSides->currentWidget() == FPnlBaseMain) {
        return TMainView::Main;
    }
    for (const TMainView view : {TMainView::Login, TMainView::Logging}) {
        if (FPcBase->currentWidget() == FPcPages[PcPageIndex(view)]) {
            return view;
        }
    }
    return TMainView::Lock;
}

// Puts a new browser above the one-pixel line and takes over from the previous one. The view must
// not be null. It becomes a child of PnlChromiumMain, so it is deleted with the form at the
// latest.
void TFrmNemrix::SetMainBrowserView(QWidget* view) {
    if (FMainBrowserView != nullptr) {
        // Deletion waits until control is back in the event loop, so a browser that is still
        // handling an event is not destroyed under its own code.
        FMainBrowserView->deleteLater();
    }
    FMainBrowserView = view;
    auto* layout = static_cast<QVBoxLayout*>(PnlChromiumMain->layout());
    view->setParent(PnlChromiumMain);
    layout->insertWidget(0, view, 1);
    // The stretch that held the place goes once a browser is there.
    if (layout->count() > 2 && layout->itemAt(1)->spacerItem() != nullptr) {
        // On the first call the layout holds view, stretch and line, three items, and the stretch
        // at index 1 goes. On a later call index 1 is the old browser, which is no spacer and is
        // left to deleteLater. A taken item belongs to the caller, hence the delete.
        delete layout->takeAt(1);
    }
    view->show();
}

void TFrmNemrix::SetNoticeBrowserView(QWidget* view) {
    view->setParent(PnlLoginNotice);
    PnlLoginNotice->layout()->addWidget(view);
    view->show();
}

void TFrmNemrix::ShowMainBottom(QWidget* view) {
    // The page asked for its height: the bottom panel takes it, the main browser the rest.
    const int height = view->height();
    // A view that is already in the panel is not added again, so repeated calls only adjust the
    // sizes.
    if (view->parentWidget() != PnlMainContentsBottom) {
        view->setParent(PnlMainContentsBottom);
        PnlMainContentsBottom->layout()->addWidget(view);
    }
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->show();
    PnlMainContentsBottom->show();
    SplitterMainContentsBottom->show();
    // Coloured on each call, so the line follows the scheme in use at that time.
    Fill(LblChromiumMainBottom, SchemeColor(11));
    LblChromiumMainBottom->show();
    const int total = SplitterMainContentsBottom->height();
    // With a total of 600 and a height of 200 the panes get 400 and 200. A height of 700 would
    // make the first value negative, so it is held at 0. The splitter then fits these wishes to
    // its handle and the panes' minimum heights.
    SplitterMainContentsBottom->setSizes({std::max(0, total - height), height});
}

void TFrmNemrix::HideLoginNotice() {
    PnlLoginNotice->hide();
}

// Brings both bars back to their starting state: texts fetched anew, bars hidden, and the update
// tag at 0 so that a click passes no special flag to AskStartUpdate.
void TFrmNemrix::ResetInfoBars() {
    LblMainInfoUpdate->setText(
        GetPluginLangStr(QStringLiteral("1231"), QStringLiteral("최신 업데이트가 존재합니다.")));
    LblMainInfoNotice->setText(
        GetPluginLangStr(QStringLiteral("5010"), QStringLiteral("새로운 공지사항이 있습니다.")));
    LblMainInfoUpdateTag = 0;
    PnlMainInfoUpdate->hide();
    PnlMainInfoNotice->hide();
}

void TFrmNemrix::OnFormOpen() {
    // Showing comes first and also ends a minimized state; raising or activating a window that is
    // not shown would have no visible effect.
    showNormal();
    raise();
    activateWindow();
}

void TFrmNemrix::closeEvent(QCloseEvent* event) {
    // A false from OnFormClose keeps the window open. Without a controller the base form decides
    // alone.
    if (Main && !Main->OnFormClose()) {
        event->ignore();
        return;
    }
    TFrmBase::closeEvent(event);
}

// ListenForHandOver opens the receiver under this name, so a sender must use exactly the same text
// to reach this window.
QString TFrmNemrix::GetUnicodeClassName() {
    return QStringLiteral("TFrmNemrix.UnicodeClass");
}

// Opens the receiver for messages from another start of the program. If that throws, the error is
// logged and no notifier is made: the window goes on working, only without hand-over.
void TFrmNemrix::ListenForHandOver() {
    try {
        FHandOver =
            std::make_unique<platform::handover::Receiver>(GetUnicodeClassName().toStdString());
    } catch (const std::exception& error) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmNemrix HandOver Error > ") +
                                                    QString::fromStdString(error.what()));
        return;
    }
    // The notifier lets the event loop watch the receiver's descriptor, so messages are served in
    // the form's thread without blocking it.
    FHandOverNotifier = new QSocketNotifier(FHandOver->fd(), QSocketNotifier::Read, this);
    connect(FHandOverNotifier, &QSocketNotifier::activated, this, &TFrmNemrix::OnHandOverWaiting);
}

void TFrmNemrix::OnHandOverWaiting() {
    // The value that OnCopyData returns is passed to serveOne as the result for the message.
    FHandOver->serveOne(
        [this](const platform::handover::Message& message) { return OnCopyData(message); });
}

// Messages of another kind are ignored. The result is 0 in either case, so it does not tell
// whether the message was used.
qint64 TFrmNemrix::OnCopyData(const platform::handover::Message& message) {
    if (message.kind != COPYDATA_CMDLINE) {
        return 0;
    }
    const QStringList lines = HandOverLines(QByteArray::fromStdString(message.bytes));
    // The program and the switch only: the values of a log-in request are credentials.
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("WM_COPYDATA > ") + lines.mid(0, 2).join(QStringLiteral(" | ")));
    if (Main) {
        // The controller gets the complete list, while the log above holds at most its first two
        // lines.
        Main->OnCopyDataCmdLine(lines);
    }
    return 0;
}
