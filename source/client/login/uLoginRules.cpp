/*
 * Turns the caller's inputs into a decision on what to start, whether the form may go out and what
 * a log-out stops, and leaves the carrying out to the caller. Nothing is kept between calls;
 * outside help comes only from the decryption of the stored key and the lookup of box texts.
 */
#include "uLoginRules.h"

#include "uEncrypt.h"
#include "uLoginTexts.h"

TBeforeLoginAction DecideBeforeLogin(const TBeforeLoginInput& in) {
    if (in.UserID.isEmpty())
        return TBeforeLoginAction::Nothing;
    // Tested before AutoLogin, so such a start goes on even with automatic log-in off; only an
    // empty UserID stops it.
    if (in.TempOnly)
        return TBeforeLoginAction::DoLoginOnly;
    if (!in.AutoLogin)
        return TBeforeLoginAction::Nothing;
    if (!in.Password.isEmpty())
        return TBeforeLoginAction::DoLogin;
    if (in.LoginAuthKey.isEmpty())
        return TBeforeLoginAction::Nothing;
    // The stored key counts only if it decrypts to the mark plus this very user. For FullUserID
    // "A.kim" the text must be "[Z]A.kim"; a key of another account starts nothing.
    const QString key = TEncryptClass::CryptString(false, in.LoginAuthKey, in.PassPhrase);
    return key == QStringLiteral("[Z]") + in.FullUserID ? TBeforeLoginAction::DoLoginOnly
                                                        : TBeforeLoginAction::Nothing;
}

TLoginFormCheck CheckLoginForm(int loginType, const QString& company, const QString& id,
                               const QString& password) {
    const auto refuse = [](int textId, const QString& fallback, TLoginField focus) {
        return TLoginFormCheck{false, textId, LoginText(textId, fallback), focus};
    };
    const auto noId = [&] {
        return refuse(1291, QStringLiteral("로그인 아이디를 입력하세요."), TLoginField::Id);
    };
    // A certificate user gives the id alone: the certificate request proves the rest.
    if (loginType == 1)
        return id.trimmed().isEmpty() ? noId()
                                      : TLoginFormCheck{true, 0, QString(), TLoginField::Id};
    if (company.trimmed().isEmpty())
        return refuse(1324, QStringLiteral("로그인 회사코드를 입력하세요."), TLoginField::Company);
    if (id.trimmed().isEmpty())
        return noId();
    if (password.trimmed().isEmpty())
        return refuse(1292, QStringLiteral("로그인 비밀번호를 입력하세요."), TLoginField::Password);
    return {true, 0, QString(), TLoginField::Id};
}

TStopLoginPlan PlanStopLogin(bool keepCredentials, bool shuttingDown) {
    TStopLoginPlan plan;
    // Keeping the credentials without a shutdown sets ResetView alone; false for both arguments
    // sets all four flags.
    plan.StopTimers = !keepCredentials || shuttingDown;
    plan.ClearCredentials = !keepCredentials;
    plan.ResetView = !shuttingDown;
    plan.LeaveServerSession = !shuttingDown && !keepCredentials;
    return plan;
}
