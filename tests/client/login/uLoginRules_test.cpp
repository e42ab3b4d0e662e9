/*
 * Checks the log-in view's decisions as plain functions from values to a result, without a window
 * or a server. One picks the log-in to start once the page is ready, one tells whether the form
 * may be sent, and one lists what a log-out has to do. They are independent of each other, and
 * each test is a table of inputs with the expected answer.
 */
#include "uLoginRules.h"

#include "uEncrypt.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginRules, TheReadyLogInPageStartsTheRightLogIn) {
    const QString phrase = "phrase";
    // A stored key holds the log-in name encrypted under the phrase. This one names kim and the
    // next one lee, so for kim just the first may start a log-in.
    const QString goodKey = TEncryptClass::CryptString(true, "[Z]ACME.kim", phrase);
    const QString otherKey = TEncryptClass::CryptString(true, "[Z]ACME.lee", phrase);
    struct Case {
        bool tempOnly, autoLogin;
        QString userId, password, key;
        TBeforeLoginAction expected;
    };
    // The temporary mode is looked at first: with it, a user id is enough and a password does not
    // change DoLoginOnly. Without it, automatic log-in must be on and needs an id plus either a
    // password, giving DoLogin, or a key that names this very user, giving DoLoginOnly.
    const Case cases[] = {
        {true, false, "kim", "", "", TBeforeLoginAction::DoLoginOnly},
        {true, true, "kim", "pw", "", TBeforeLoginAction::DoLoginOnly},
        {true, true, "", "pw", "", TBeforeLoginAction::Nothing},
        {false, true, "kim", "pw", "", TBeforeLoginAction::DoLogin},
        {false, true, "", "pw", "", TBeforeLoginAction::Nothing},
        {false, false, "kim", "pw", "", TBeforeLoginAction::Nothing},
        {false, true, "kim", "", goodKey, TBeforeLoginAction::DoLoginOnly},
        {false, true, "kim", "", otherKey, TBeforeLoginAction::Nothing},
        {false, true, "kim", "", "", TBeforeLoginAction::Nothing},
    };
    for (const Case& c : cases) {
        // The values are assigned by position, so a new or moved member of TBeforeLoginInput would
        // silently shift them here.
        const TBeforeLoginInput in{c.tempOnly, c.autoLogin,        c.userId, c.password,
                                   c.key,      "ACME." + c.userId, phrase};
        EXPECT_EQ(DecideBeforeLogin(in), c.expected)
            << c.tempOnly << c.autoLogin << c.userId.toStdString() << c.password.toStdString();
    }
}

TEST(LoginRules, TheFormIsSentOnlyWhenEveryFieldOfItsViewHasText) {
    struct Case {
        int loginType;
        QString company, id, password;
        bool send;
        int box;
        TLoginField focus;
    };
    // Text made of blanks counts as missing, yet " pw " passes, since blanks around a real
    // password belong to it. With log-in type 1 the company and password are not looked at, so
    // they may be empty.
    const Case cases[] = {
        {0, "ACME", "kim", " pw ", true, 0, TLoginField::Id},
        {0, "  ", "kim", "pw", false, 1324, TLoginField::Company},
        {0, "ACME", " ", "pw", false, 1291, TLoginField::Id},
        {0, "ACME", "kim", "   ", false, 1292, TLoginField::Password},
        // A certificate user's view has the id edit alone.
        {1, "", "kim", "", true, 0, TLoginField::Id},
        {1, "", "  ", "", false, 1291, TLoginField::Id},
    };
    for (const Case& c : cases) {
        const TLoginFormCheck check = CheckLoginForm(c.loginType, c.company, c.id, c.password);
        EXPECT_EQ(check.Send, c.send) << c.box;
        EXPECT_EQ(check.BoxTextId, c.box);
        // A box number of 0 means there is no box, and the text must be empty in exactly that
        // case.
        EXPECT_EQ(check.BoxText.isEmpty(), c.box == 0);
        EXPECT_EQ(check.Focus, c.focus) << c.box;
    }
}

TEST(LoginRules, LogOutVariants) {
    struct Case {
        bool keep, shuttingDown;
        TStopLoginPlan plan;
    };
    // Keeping the session sets the third flag alone, and adding the shut-down replaces it with the
    // first alone. Without keep, all four steps are due.
    const Case cases[] = {
        {false, false, {true, true, true, true}},    // log-out, cancel, every failure
        {true, false, {false, false, true, false}},  // the main window's creation
        {true, true, {true, false, false, false}},   // shut-down
    };
    for (const Case& c : cases) {
        // The flags are compared one by one so that a failure names the step that differs.
        const TStopLoginPlan plan = PlanStopLogin(c.keep, c.shuttingDown);
        EXPECT_EQ(plan.StopTimers, c.plan.StopTimers) << c.keep << c.shuttingDown;
        EXPECT_EQ(plan.ClearCredentials, c.plan.ClearCredentials) << c.keep << c.shuttingDown;
        EXPECT_EQ(plan.ResetView, c.plan.ResetView) << c.keep << c.shuttingDown;
        EXPECT_EQ(plan.LeaveServerSession, c.plan.LeaveServerSession) << c.keep << c.shuttingDown;
    }
}

}  // namespace
