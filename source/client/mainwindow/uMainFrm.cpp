/*
 * Builds the program's main window and turns its clicks, keys, close requests and hand-over
 * messages into calls on FController and Main. The constructor stacks a main side and a log-in
 * side, wires their controls and reports to Main only when the window is complete. One event
 * filter serves the edits, labels and caption areas; it sends clicks on label buttons to the real
 * buttons, so each action has a single path. Controller and Main may be absent, so they are tested
 * before use. Command lines from another process arrive through a descriptor that the event loop
 * watches.
 */
#include "uMainFrm.h"

#include "HandOver.h"
#include "KeyboardState.h"
#include "uCommon_handover.h"
#include "uCommon_shell.h"
#include "uGlobal.h"
#include "uMButtonImage.h"
#include "uMain.h"
#include "uMainFrmController.h"
#include "uMainFrmStyle.h"
#include "uParamWork.h"
#include "uPlugin_lang.h"
#include "uSecondStart.h"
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

using namespace MainFrmStyle;

namespace {

// A state that cannot be read counts as off, so no hint appears on a guess.
bool CapsLockOnNow() {
    return platform::keyboard::capsLockOn().value_or(false);
}

}  // namespace

// Called while the base class is still to be constructed, so it must not touch members of the
// window.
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
    options.FormClassName = QStringLiteral("TFrmNemrix");
    options.DirectName = QStringLiteral("app-main:0");
    options.Caption = QStringLiteral("넴릭스");
    return options;
}

// Measuring a text makes Qt load the font and its fallbacks now instead of at the first paint. The
// sample mixes Hangul, Latin and digits, because different font files may supply them.
void TFrmNemrix::WarmUpFonts() {
    const QString sample = QStringLiteral("넴릭스 Zephlor 회사코드 0123456789");
    for (const QFont& font :
         {SkinFont(), Bold(SkinFont()), MainFont(), Bold(MainFont()), LogoFont(MainFont())}) {
        QFontMetrics(font).horizontalAdvance(sample);
    }
}

TFrmNemrix::TFrmNemrix(QWidget* parent)
    : TFrmBase(MainWindowOptions(), parent), FCapsLockOn(CapsLockOnNow) {
    setObjectName(QStringLiteral("FrmNemrix"));
    setWindowTitle(QStringLiteral("넴릭스"));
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

    // Both builders must run before WireControls, which installs event filters on widgets of both
    // sides and would dereference null pointers otherwise.
    BuildMainSide(FPnlBaseMain);
    BuildLoginSide(FPnlBasePc);
    BuildMenus();
    ApplyLanguageTexts();
    SetSkinMenu(PopupMenuTrayIcon);
    WireControls();
    ShowView(TMainView::Login);
    // Set before the bounds, because Qt holds later resizes to the minimum.
    setMinimumSize(Options().MinWidth, Options().MinHeight);
    SetupFormBounds(true);

    ListenForHandOver();
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("OnCreate Main"));
    // Comes last, since Main receives a pointer to the window and may use it at once.
    if (Main) {
        Main->OnFormCreate(this);
    }
}

TFrmNemrix::~TFrmNemrix() {
    LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("OnDestroy Main"));
    // Main is told while the child widgets still exist; Qt deletes them only after this body, in
    // the base destructor.
    if (Main) {
        Main->OnFormDestroy();
    }
}

void TFrmNemrix::BuildMainSide(QWidget* side) {
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Builds one information bar. The label and close button come back through the reference
    // parameters, so the members are valid only after the call, and the button gets its object
    // name there.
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
        // The stretch gives the label all spare width, so nearly the whole bar can be clicked and
        // the button stays at the right edge.
        row->addWidget(label, 1);
        row->addWidget(closeButton, 0, Qt::AlignVCenter);
        // A hidden widget takes no room in the layout, so the splitter fills the side until a bar
        // is shown.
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
    // Keeps a drag from folding a pane away; the lower pane then stops at its minimum height of
    // 100.
    SplitterMainContentsBottom->setChildrenCollapsible(false);
    PnlChromiumMain = new QWidget(SplitterMainContentsBottom);
    PnlChromiumMain->setObjectName(QStringLiteral("PnlChromiumMain"));
    Fill(PnlChromiumMain, Qt::white);
    auto* browserLayout = new QVBoxLayout(PnlChromiumMain);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->setSpacing(0);
    // A red line one pixel high that can be clicked when shown; eventFilter treats it like the
    // notice label.
    LblChromiumMainBottom = new QLabel(PnlChromiumMain);
    LblChromiumMainBottom->setObjectName(QStringLiteral("LblChromiumMainBottom"));
    LblChromiumMainBottom->setFixedHeight(1);
    LblChromiumMainBottom->setCursor(Qt::PointingHandCursor);
    Fill(LblChromiumMainBottom, Qt::red);
    LblChromiumMainBottom->hide();
    // Takes the free height and so holds the line at the lower edge.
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
    // Extra height goes to the upper pane: if the window grows by 100 pixels, the lower pane keeps
    // its height.
    SplitterMainContentsBottom->setStretchFactor(0, 1);
    SplitterMainContentsBottom->setStretchFactor(1, 0);
    PnlMainContentsBottom->hide();
    layout->addWidget(SplitterMainContentsBottom, 1);
}

void TFrmNemrix::WireControls() {
    // The handlers read FController at the moment of the click, so the controller may be set or
    // cleared after the wiring.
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
    // The signal follows a moved handle, not a call of setSizes, so the controller hears of the
    // user's drags and not of sizes set by code.
    connect(SplitterMainContentsBottom, &QSplitter::splitterMoved, this, [this] {
        if (FController != nullptr) {
            FController->MainContentsBottomResized(PnlMainContentsBottom->height());
        }
    });
    // The casts give the list one element type; mixed pointer types could not be deduced for the
    // loop.
    for (QWidget* watched :
         {static_cast<QWidget*>(EditLoginCompanyCode), static_cast<QWidget*>(EditLoginID),
          static_cast<QWidget*>(EditLoginPassword), static_cast<QWidget*>(EditLoginIDPKI),
          static_cast<QWidget*>(EditLockRelease), static_cast<QWidget*>(LblMainInfoUpdate),
          static_cast<QWidget*>(LblMainInfoNotice), static_cast<QWidget*>(LblChromiumMainBottom)}) {
        watched->installEventFilter(this);
    }
}

// Any edit other than the log-in password is taken for the unlock edit; eventFilter passes only
// these two.
void TFrmNemrix::UpdateCapsLockHint(QLineEdit* edit) {
    QLabel* hint =
        edit == EditLoginPassword ? LblLoginPasswordCapsLockInfo : LblLockPasswordCapsLockInfo;
    hint->setVisible(FCapsLockOn());
}

// Tag 1 stands for log-in, 2 for cancel and any other value for unlock. The colours are fetched on
// each call, so a changed scheme shows at the next hover.
void TFrmNemrix::HoverLabelButton(int tag, bool over) {
    QLabel* label = tag == 1 ? LblBtnLogin : tag == 2 ? LblBtnLogingCancel : LblBtnLockRelease;
    const TSchemeColors& colours = SchemeColors();
    Fill(label, colours[ButtonBgColor]);
    SetTextColour(label, over ? colours[ButtonTextColorOver] : colours[ButtonTextColor]);
}

void TFrmNemrix::LblAutoLoginClick() {
    // setChecked does not emit clicked, so the handler in WireControls stays silent and the new
    // state has to be copied to MyInfo here.
    CheckBoxAutoLogin->setChecked(!CheckBoxAutoLogin->isChecked());
    MyInfo.AutoLogin = CheckBoxAutoLogin->isChecked();
}

void TFrmNemrix::LblMainInfoUpdateClick() {
    if (FController != nullptr) {
        // The tag becomes two flags of which at most one is true: 3 gives true, false; 4 gives
        // false, true; any other value gives false for both.
        FController->AskStartUpdate(LblMainInfoUpdateTag == 3, LblMainInfoUpdateTag == 4);
    }
}

// Runs an event through stages: Enter keys, Caps Lock hints, hover colours, clicks, caption drags.
// Returning true consumes the event; whatever no stage settles goes on to the base filter.
bool TFrmNemrix::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* widget = qobject_cast<QWidget*>(watched);
    // A widget without this property yields 0, which the hover stage excludes by asking for at
    // least 1.
    const int tag = watched->property("tag").toInt();
    // Enter in an edit is consumed and clicks its page's button.
    if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && (watched == EditLoginCompanyCode || watched == EditLoginID ||
                      watched == EditLoginPassword || watched == EditLoginIDPKI)) {
            // click does nothing on a disabled button, so Enter cannot start what the mouse could
            // not; the key is consumed all the same.
            BtnLogin->click();
            return true;
        }
        if (enter && watched == EditLockRelease) {
            BtnLockRelease->click();
            return true;
        }
    }
    // The key release is watched because Caps Lock itself may be toggled while the edit has the
    // focus; the hint then follows at once.
    if ((watched == EditLoginPassword || watched == EditLockRelease) &&
        (type == QEvent::FocusIn || type == QEvent::KeyRelease || type == QEvent::FocusOut)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (type == QEvent::FocusOut) {
            (edit == EditLoginPassword ? LblLoginPasswordCapsLockInfo : LblLockPasswordCapsLockInfo)
                ->hide();
        } else {
            UpdateCapsLockHint(edit);
        }
        // Not consumed: the edit still needs its own focus and key events.
        return false;
    }
    const bool labelButton =
        watched == LblBtnLogin || watched == LblBtnLogingCancel || watched == LblBtnLockRelease;
    if ((labelButton || watched == BtnLogin || watched == BtnLogingCancel ||
         watched == BtnLockRelease) &&
        tag >= 1) {
        // Focus counts like the mouse, so a button reached by keyboard is highlighted too. This
        // stage does not return, and the event goes on to the tests below.
        if (type == QEvent::Enter || type == QEvent::FocusIn) {
            HoverLabelButton(tag, true);
        } else if (type == QEvent::Leave || type == QEvent::FocusOut) {
            HoverLabelButton(tag, false);
        }
    }
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // rectangle test therefore lets the user cancel a click by dragging off before letting go.
    if (type == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && widget != nullptr &&
        widget->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        if (watched == LblBtnLogin) {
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
        if (watched == LblFindPw || watched == LblLoginPKIInfo || watched == LblLoginPKIWeb) {
            if (FController != nullptr) {
                FController->GoFindPasswordSite();
            }
            return true;
        }
        if (watched == LblMainInfoNotice || watched == LblChromiumMainBottom) {
            if (FController != nullptr) {
                // Following the notice also puts it away, with the same call that the bar's close
                // button makes.
                FController->GoNemrixNoticeSite();
                FController->ShowNewNotice(false);
            }
            return true;
        }
    }
    if (type == QEvent::MouseButtonPress && FCaptionDragAreas.contains(widget)) {
        auto* press = static_cast<QMouseEvent*>(event);
        // The press comes in the child's coordinates; going through the global position turns it
        // into the window's own.
        CaptionMouseDown(press->button(), mapFromGlobal(press->globalPosition().toPoint()));
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmNemrix::keyPressEvent(QKeyEvent* event) {
    // The controller is asked first; a key it reports as handled never reaches the base class.
    if (FController != nullptr && FController->FormKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    TFrmBase::keyPressEvent(event);
}

void TFrmNemrix::closeEvent(QCloseEvent* event) {
    // A refusal by Main keeps the window open, and the base class does not see the event. Without
    // Main the close goes through.
    if (Main && !Main->OnFormClose()) {
        event->ignore();
        return;
    }
    TFrmBase::closeEvent(event);
}

// The name under which ListenForHandOver registers the receiver; a sender must use the same one to
// reach this window.
QString TFrmNemrix::GetUnicodeClassName() {
    return MainWindowHandOverName;
}

void TFrmNemrix::ListenForHandOver() {
    // A failure costs only the hand-over: it is logged and the window works on. The return is
    // needed because the notifier below takes its descriptor from the receiver.
    try {
        FHandOver =
            std::make_unique<platform::handover::Receiver>(GetUnicodeClassName().toStdString());
    } catch (const std::exception& error) {
        LogThread->Log(QStringLiteral("EVENT"), QStringLiteral("TFrmNemrix HandOver Error > ") +
                                                    QString::fromStdString(error.what()));
        return;
    }
    FHandOverNotifier = new QSocketNotifier(FHandOver->fd(), QSocketNotifier::Read, this);
    connect(FHandOverNotifier, &QSocketNotifier::activated, this, &TFrmNemrix::OnHandOverWaiting);
}

void TFrmNemrix::OnHandOverWaiting() {
    // Serves one message for each activation; the notifier fires again as long as the descriptor
    // stays readable, so waiting messages follow one by one.
    FHandOver->serveOne(
        [this](const platform::handover::Message& message) { return OnCopyData(message); });
}

qint64 TFrmNemrix::OnCopyData(const platform::handover::Message& message) {
    // Messages of other kinds are dropped; the answer is 0 in either case.
    if (message.kind != COPYDATA_CMDLINE) {
        return 0;
    }
    const QStringList lines = HandOverLines(QByteArray::fromStdString(message.bytes));
    // The program and the switch only: the values of a log-in request are credentials.
    LogThread->Log(QStringLiteral("EVENT"),
                   QStringLiteral("WM_COPYDATA > ") + lines.mid(0, 2).join(QStringLiteral(" | ")));
    if (Main) {
        // Main gets the full list, while the log line above holds two entries at most; a shorter
        // list is logged as it is.
        Main->OnCopyDataCmdLine(lines);
    }
    return 0;
}
