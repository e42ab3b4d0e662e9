#pragma once
// The main page's host under test: a host whose calls to the program are recorded, a main page
// reporting to it and a local web server for the pages.

#include "BridgeTestPage.h"
#include "BrowserHostCalls.h"
#include "BrowserTestSupport.h"
#include "TestWebServer.h"
#include "WebPage.h"
#include "uChromiumInfo.h"
#include "uProductInfo.h"

#include <QStringList>
#include <QWebEngineProfile>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Records each call the host makes, as one text.
class RecordingHostCalls : public TBrowserHostCalls {
public:
    QStringList calls;
    bool confirmAnswer = true;
    bool reactivationPending = false;

    void DoBeforeLogin() override { calls << "DoBeforeLogin"; }
    void StopLoginAction(bool keepView, bool saveOnly) override {
        calls << QStringLiteral("StopLoginAction %1 %2").arg(keepView).arg(saveOnly);
    }
    void CallbackGetText_UserLogonCheck(const QString& text) override {
        calls << "LogonCheck " + text;
    }
    void CallbackGetText_UserLogon(const QString& text) override { calls << "Logon " + text; }
    void StartSuccessLoginTimer() override { calls << "SuccessLoginTimer"; }
    void StartLoginAttemptTimer() override { calls << "LoginAttemptTimer"; }
    void ReloadUserRegInfo() override { calls << "ReloadUserRegInfo"; }
    void ThreadMessageBox(const QString& caption, const QString& text) override {
        calls << "Box " + caption + " | " + text;
    }
    void ThreadMessageBoxTerminate(const QString& caption, const QString& text) override {
        calls << "Terminate " + caption + " | " + text;
    }
    void ThreadMessageBoxLogout(const QString& caption, const QString& text) override {
        calls << "LogoutBox " + caption + " | " + text;
    }
    bool ConfirmBox(const QString& caption, const QString& text) override {
        calls << "Confirm " + caption + " | " + text;
        return confirmAnswer;
    }
    void CloseMainWindow() override { calls << "CloseMainWindow"; }
    bool IsReactivationPending() const override { return reactivationPending; }
    void RefreshZOrder() override { calls << "RefreshZOrder"; }
    void RunMainFrameScript(const QString& script) override { calls << "Script " + script; }
    void ShowMainBottom(QWidget* view) override {
        calls << QStringLiteral("ShowMainBottom %1").arg(view->height());
    }
};

class ChromiumInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the service information gives it: the root, and the root with its closing "/".
        ProductUrlInfo.NemrixRoot = server.url("/nemrix").toString();
        ProductUrlInfo.NemrixRootUrl = ProductUrlInfo.NemrixRoot + "/";
        MyInfo.LoginState = lsLoggedOut;
        host.SetHostCalls(&calls);
        ChromiumInfo = &host;  // the host the popups' views report to
        page = std::make_unique<WebPage>(&profile);
        page->setEventHost(&host);
        page->setRole(TBrowserRole::Main);
    }
    void TearDown() override {
        ChromiumInfo = nullptr;
        page.reset();
        ProductUrlInfo.NemrixRoot.clear();
        ProductUrlInfo.NemrixRootUrl.clear();
    }

    // Loads path and waits until the host made `count` more calls.
    void LoadExpectingCalls(const QString& path, int count) {
        const int before = calls.calls.size();
        page->load(server.url(path));
        ASSERT_TRUE(WaitFor([&] { return calls.calls.size() >= before + count; }))
            << path.toStdString() << ": " << calls.calls.join(", ").toStdString();
    }

    TestWebServer server;
    QWebEngineProfile profile;
    TChromiumInfo host;
    RecordingHostCalls calls;
    std::unique_ptr<WebPage> page;
};
