/*
 * Checks what the Escape key does for each browser role, window kind and focus state.
 */
#include "EscapeRule.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeRule, HidesTheMainWindowClosesWebViewWindowsAndLeavesFieldsAlone) {
    using R = TBrowserRole;
    using E = TEscapeAction;
    struct Case {
        R role;
        int kind;
        bool editable;
        bool reactivation;
        E action;
    };
    // An editable field keeps the key for itself. Reactivation holds back only the closing of the
    // main window, which a popup of kind 61 also asks for; a popup of kind 10 closes regardless.
    const Case cases[] = {
        {R::Main, 0, false, false, E::CloseMainWindow},
        {R::Main, 0, true, false, E::None},
        {R::Main, 0, false, true, E::None},
        {R::Popup, 61, false, false, E::CloseMainWindow},
        {R::Popup, 61, false, true, E::None},
        {R::Popup, 10, false, true, E::CloseWebViewWindow},
        {R::Popup, 10, true, false, E::None},
        {R::Popup, 0, false, false, E::None},
        {R::Other, 0, false, false, E::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyEscapeRule({c.role, c.kind, c.editable, c.reactivation}), c.action)
            << static_cast<int>(c.role) << " kind " << c.kind;
    }
}

}  // namespace
