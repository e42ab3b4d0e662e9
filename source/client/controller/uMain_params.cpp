// TMain: the command line, at start and as a second start hands it over.

#include "Process.h"
#include "uCredentialFile.h"
#include "uGlobal.h"
#include "uLoginFlow.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uParamWork.h"
#include "uProductInfo.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

}  // namespace

// lines[0] is the program and lines[1] the switch, so fewer than two lines mean a plain start.
// False means that the switch ends the program: OnFormCreate then terminates at once, while
// OnCopyDataCmdLine also asks IsTerminateByParamWork.
bool TMain::ParamWork(const QStringList& lines) {
    if (lines.size() < 2) {
        return true;
    }
    // Only the switch is lowered; the values after it keep their case, which matters for ids and
    // credentials.
    const QString switchLine = lines[1].toLower();
    // Only the switch is logged: the values of a log-in request are credentials.
    LogEvent(QStringLiteral("ParamWork - ") + switchLine);
    const TParamSwitch option = ClassifyParamSwitch(switchLine);
    switch (option) {
        case TParamSwitch::Update:
            FIsUpdate = true;
            break;
        case TParamSwitch::Install:
            FIsInstall = true;
            break;
        case TParamSwitch::Uninstall:
            FIsUninstall = true;
            break;
        case TParamSwitch::StopApp:
            FIsStopApp = true;
            break;
        case TParamSwitch::Login: {
            // QStringList::value gives an empty string past the end of the list, so a short
            // command line ends in the check for an empty id.
            const QString fullId = lines.value(2);
            if (fullId.isEmpty() ||
                (MyInfo.LoginState == lsLoggedOn && GetFullUserID() == fullId)) {
                break;
            }
            TOneTimeInfo info{lines.value(3), lines.value(4), lines.value(5)};
            if (info.Info1 == QLatin1String(CredentialFileSwitch)) {
                QString error;
                const std::optional<TOneTimeInfo> handed =
                    TakeCredentialFile(lines.value(4), &error);
                if (!handed) {
                    // Not the agent's file: no log-in, the session stays as it is.
                    LogEvent(QStringLiteral("ParamWork credential file refused: ") + error);
                    break;
                }
                info = *handed;
            }
            // Set only once the request has been accepted, so a refused one leaves earlier values
            // untouched. OnCopyDataCmdLine recognises a new request by this flag turning from
            // false to true.
            MyInfo.TempOnly = true;
            MyInfo.TempOnlyInfo1 = info.Info1;
            MyInfo.TempOnlyInfo2 = info.Info2;
            MyInfo.TempOnlyInfo3 = info.Info3;
            SetFullUserID(fullId);
            break;
        }
        case TParamSwitch::Logout:
            StopLoginAction(false, false);
            break;
        case TParamSwitch::Show:
        case TParamSwitch::RequestChat:
        case TParamSwitch::RequestNote:
        case TParamSwitch::None:
            break;
    }
    return !IsTerminatingSwitch(option);
}

bool TMain::IsTerminateByParamWork() const {
    return FIsInstall || FIsUninstall || FIsStopApp;
}

QString TMain::GetFullUserID() const {
    return MyInfo.CompanyCode + QLatin1Char('.') + MyInfo.UserID;
}

// Stores both halves and shows them at once, because StopLoginAction can read the ids back from
// the window's fields.
void TMain::SetFullUserID(const QString& fullId) {
    const TFullUserID id = SplitFullUserID(fullId);
    MyInfo.CompanyCode = id.CompanyCode;
    MyInfo.UserID = id.UserID;
    ShowLoginIds();
}

void TMain::ShowLoginIds() {
    if (!FForm)
        return;
    // An empty company code leaves the field's text alone, while the two id fields are overwritten
    // even with an empty id.
    if (!MyInfo.CompanyCode.isEmpty())
        FForm->EditLoginCompanyCode->setText(MyInfo.CompanyCode);
    FForm->EditLoginID->setText(MyInfo.UserID);
    FForm->EditLoginIDPKI->setText(MyInfo.UserID);
}

// Takes the command line of a second start. It must be accepted under this program's own file name
// before ParamWork sees it; a refusal logs only the number of lines, as the lines may hold
// credentials.
void TMain::OnCopyDataCmdLine(const QStringList& lines) {
    const QString ownName =
        QFileInfo(QString::fromStdString(platform::process::ownExecutable().string())).fileName();
    if (!IsAcceptedHandOver(lines, ownName)) {
        LogEvent(QStringLiteral("WM_COPYDATA refused : %1 lines").arg(lines.size()));
        return;
    }
    // Both values are taken before ParamWork, which can set TempOnly and, with the log-out switch,
    // stop the session.
    const bool pendingBefore = MyInfo.TempOnly;
    const bool wasLoggedOn = MyInfo.LoginState == lsLoggedOn;
    if (!ParamWork(lines) && IsTerminateByParamWork()) {
        TerminateApp(QStringLiteral("WndProc ParamWork IsTerminateByParamWork"));
        return;
    }
    // A request that was already pending before this call does not start a second log-in.
    if (MyInfo.TempOnly && !pendingBefore) {
        // The credential log-in starts at once in a running client; ParamWork let it through
        // while logged on only for another user.
        LogEvent(QStringLiteral("WndProc DoRealLogin : ") + MyInfo.UserID);
        FLogin->HandOverLogin(wasLoggedOn);
    }
    // Reached by each accepted hand-over that does not end the program, also when its log-in
    // request was refused, so a second start brings up the running client.
    OnFormOpen(true, false);
}
