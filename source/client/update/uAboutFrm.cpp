/*
 * Builds the about window and runs its update check through a set of replaceable functions. The
 * constructor lays out the labels, fills in the texts and versions, and starts a one-second timer.
 * The timer asks for the update code, then, unless that already calls for a reinstall, for the
 * server's web version, which is compared with the one read for the label. The outcome goes to
 * ShowCheckResult, which sets the label and the main window's offer and decides whether a click on
 * the label does anything.
 */
#include "uAboutFrm.h"

#include "uGlobal.h"
#include "uMain.h"
#include "uMainDM.h"
#include "uMainFrm.h"
#include "uMainUpdate.h"
#include "uPlugin_lang.h"
#include "uRegInfo.h"
#include "uSkinScheme.h"
#include "uUpdateRules.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {

QString Text(int id, const char* fallback) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(fallback));
}

void Paint(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The form's colours are written in blue-green-red order.
QColor FromBgr(unsigned value) {
    // Qt takes red first, so the lowest byte goes in front: 12615680 is 0xC08000 and becomes red
    // 0, green 128, blue 192.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// Fills in only the functions the caller left unset, so a caller can replace some and keep the
// rest. The globals are looked up when a function runs, not when it is stored; if one is missing
// at that moment, the call does nothing and its answer does not come.
TFrmAbout::TChecks MachineChecks(TFrmAbout::TChecks checks) {
    if (!checks.UpdateCode) {
        checks.UpdateCode = [](std::function<void(int)> done) {
            if (DmMain) {
                DmMain->CheckUpdateTest(QStringLiteral("UpdateCheck"), std::move(done));
            }
        };
    }
    if (!checks.ServerVersion) {
        checks.ServerVersion = [](std::function<void(QString)> done) {
            if (DmMain) {
                DmMain->CheckServerUpdateTestByPOST(
                    QStringLiteral("UpdateCheck"),
                    [done](const QString& version) { done(version); });
            }
        };
    }
    if (!checks.ShowNewUpdate) {
        checks.ShowNewUpdate = [](bool on, bool webChanged) {
            if (Main && Main->Update()) {
                Main->Update()->ShowNewUpdate(on, webChanged);
            }
        };
    }
    if (!checks.SetMainUpdateTag) {
        checks.SetMainUpdateTag = [](int tag) {
            if (FrmNemrix) {
                FrmNemrix->LblMainInfoUpdateTag = tag;
            }
        };
    }
    if (!checks.AskStartUpdate) {
        // As a click on the main window's update label.
        checks.AskStartUpdate = [] {
            if (FrmNemrix && Main && Main->Update()) {
                // The tag last stored by SetMainUpdateTag picks the kind of start: 3 is passed as
                // the first flag, 4 as the second, and other tags leave both false.
                const int tag = FrmNemrix->LblMainInfoUpdateTag;
                Main->Update()->AskStartUpdate(tag == 3, tag == 4);
            }
        };
    }
    return checks;
}

}  // namespace

WindowOptions TFrmAbout::AboutOptions() {
    WindowOptions options;
    options.Skinned = true;
    options.FormKeyName = QStringLiteral("app-about");
    options.DirectName = QStringLiteral("app-about:0");
    options.DesktopOwned = true;
    options.Activate = true;
    options.PlaceWindow = true;
    options.Registered = true;
    options.Sizeable = false;
    options.FixedSize = true;
    options.ShowMaximize = false;
    options.Width = 400;
    options.Height = 250;
    return options;
}

TFrmAbout::TFrmAbout(QWidget* owner, TChecks checks)
    : TFrmBase(AboutOptions(), owner), FChecks(MachineChecks(std::move(checks))) {
    setObjectName(QStringLiteral("FrmAbout"));
    // Closing deletes the window, so an answer that arrives later must not touch it;
    // TimerUpdateCheckTimer guards its callbacks for this.
    setAttribute(Qt::WA_DeleteOnClose);
    QWidget* base = PanelBase();
    Paint(base, FromBgr(16645629));
    auto* top = new QWidget(base);
    top->setObjectName(QStringLiteral("PnlTop"));
    top->setGeometry(0, 0, 384, 85);
    Paint(top, Qt::white);
    auto* topLine = new QWidget(top);
    topLine->setObjectName(QStringLiteral("LblTopBorderTop"));
    topLine->setGeometry(0, 84, 384, 1);
    Paint(topLine, FromBgr(15658734));
    auto* logo = new QLabel(QStringLiteral("Zephlor"), top);
    logo->setObjectName(QStringLiteral("Image2"));
    QFont logoFont = logo->font();
    logoFont.setPixelSize(28);
    logoFont.setBold(true);
    logo->setFont(logoFont);
    logo->setGeometry(13, 20, 300, 44);
    auto* borderTop = new QWidget(base);
    borderTop->setObjectName(QStringLiteral("LblBorderTop"));
    borderTop->setGeometry(0, 0, 384, 1);
    Paint(borderTop, SchemeColor(BorderInnerColor));
    // The line is hidden when it would have the same colour as the caption.
    borderTop->setVisible(SchemeColor(CaptionBgColor) != SchemeColor(BorderInnerColor));
    const auto label = [base](const char* name, int left, int top) {
        auto* made = new QLabel(base);
        made->setObjectName(QString::fromLatin1(name));
        QFont font = made->font();
        font.setPixelSize(12);
        made->setFont(font);
        made->setGeometry(left, top, 360, 18);
        return made;
    };
    LblProductName = label("LblProductName", 13, 98);
    LblVersion = label("LblVersion", 13, 122);
    Lbl_CheckUpdate = label("Lbl_CheckUpdate", 13, 146);
    QPalette link = Lbl_CheckUpdate->palette();
    link.setColor(QPalette::WindowText, FromBgr(12615680));
    Lbl_CheckUpdate->setPalette(link);
    Lbl_CheckUpdate->installEventFilter(this);
    Lbl_Copyright_Ko = label("Lbl_Copyright_Ko", 12, 178);
    // Needs the four labels made above, and reads FWebVersion, which the check compares later.
    ApplyLanguageTexts();
    Lbl_CheckUpdate->setCursor(Qt::ArrowCursor);
    Lbl_Copyright_Ko->show();
    TimerUpdateCheck.setInterval(1000);
    // One check per opening: the timer fires once, a second after the start below.
    TimerUpdateCheck.setSingleShot(true);
    connect(&TimerUpdateCheck, &QTimer::timeout, this, &TFrmAbout::TimerUpdateCheckTimer);
    SetupFormBounds(true);
    TimerUpdateCheck.start();
}

// Reads the versions again as well as the texts. The server part appears only when a web version
// is known: with 2.0 and 1.5 the line reads "버전 2.0 (서버 : 1.5)", without the latter just "버전 2.0".
void TFrmAbout::ApplyLanguageTexts() {
    SetSkinCaption(Text(1348, "프로그램 정보"));
    LblProductName->setText(Text(1000, "제플로 메신저"));
    FAppVersion = AppInfo.ExeVersion;
    TRegInfo::GetWebVersion(QString(), FWebVersion);
    QString version = Text(1001, "버전") + ' ' + FAppVersion;
    if (!FWebVersion.isEmpty()) {
        version +=
            QStringLiteral(" (") + Text(1005, "서버") + QStringLiteral(" : ") + FWebVersion + ')';
    }
    LblVersion->setText(version);
    Lbl_CheckUpdate->setText(Text(1201, "업데이트 확인 중"));
    Lbl_Copyright_Ko->setText(Text(1004, "Copyright (c) Zephlor. All rights reserved."));
}

void TFrmAbout::TimerUpdateCheckTimer() {
    TimerUpdateCheck.stop();
    // The answers come later, when the user may have closed the window. The guarded pointer turns
    // null on deletion, so both callbacks test it before using a member.
    QPointer<TFrmAbout> self(this);
    FChecks.UpdateCode([self](int code) {
        if (!self) {
            return;
        }
        // The bare code is stored first, so the main window has a tag while the second question is
        // still open; ShowCheckResult then overwrites it with the final one.
        self->FChecks.SetMainUpdateTag(code);
        // A reinstall outranks a changed web version, so the server is not asked for it.
        if (code == 3) {
            self->ShowCheckResult(code);
            return;
        }
        self->FChecks.ServerVersion([self, code](const QString& server) {
            if (self) {
                self->ShowCheckResult(
                    LogonUpdateKind(code, WebVersionChanged(self->FWebVersion, server)));
            }
        });
    });
}

// Ends the check. Tag 0 withdraws the main window's offer, a tag that OffersUpdate accepts raises
// it, and the rest show a failure and leave the main window's offer as it was.
void TFrmAbout::ShowCheckResult(int tag) {
    FChecks.SetMainUpdateTag(tag);
    FUpdateTag = tag;
    if (tag == 0) {
        Lbl_CheckUpdate->setText(Text(1232, "최신 버전입니다."));
        FChecks.ShowNewUpdate(false, false);
    } else if (OffersUpdate(tag)) {
        FOffered = true;
        Lbl_CheckUpdate->setCursor(Qt::PointingHandCursor);
        Lbl_CheckUpdate->setText(Text(1231, "새로운 업데이트가 있습니다."));
        FChecks.ShowNewUpdate(true, tag == 4);
    } else {
        Lbl_CheckUpdate->setText(Text(1202, "업데이트 확인 실패"));
    }
}

void TFrmAbout::Lbl_CheckUpdateClick() {
    // Until an offer is shown, a click has no effect; the arrow cursor set at the start tells the
    // same.
    if (FOffered) {
        FChecks.AskStartUpdate();
    }
}

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event) {
    // QLabel has no click signal, so the release of a mouse button on the label, whichever button
    // it is, is caught here and consumed.
    if (watched == Lbl_CheckUpdate && event->type() == QEvent::MouseButtonRelease) {
        Lbl_CheckUpdateClick();
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}
