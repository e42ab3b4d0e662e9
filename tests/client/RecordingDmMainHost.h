/*
 * Stands in for the main host of the data module and turns its notifications into lines of text in
 * one shared list, so a test can check which calls came, and in which order, against plain
 * strings. Steps and message box texts go into lists of their own, and the queries answer from
 * public fields that a test may set beforehand. A test acts, calls Take for what was recorded
 * since the last time, and compares.
 */
#pragma once
// A client controller for the data module's tests: records every call it gets.

#include "uDmMainHost.h"
#include "uGlobal.h"
#include "uServiceJsonInfo.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class RecordingDmMainHost : public TDmMainHost {
public:
    // The first callback writes to calls and boxTexts, which are declared after reader and so are
    // built later; it may run only once construction is over.
    explicit RecordingDmMainHost(
        const QString& serviceInfoUrl = QStringLiteral("http://127.0.0.1:1/x"))
        : reader(
              serviceInfoUrl,
              [this](const QString&, const QString& text) {
                  calls << QStringLiteral("ServiceClosedBox");
                  boxTexts << text;
              },
              [] { return false; }) {}

    TMainRunState& RunState() override { return state; }
    TServiceJsonInfo& ServiceJsonInfo() override { return reader; }
    void ThreadMessageBoxTerminate(const QString&, const QString& text) override {
        calls << QStringLiteral("ThreadMessageBoxTerminate");
        boxTexts << text;
    }
    void StopLoginAction(bool, bool) override { calls << QStringLiteral("StopLoginAction"); }
    void ShowCheckUpdateForm() override { calls << QStringLiteral("ShowCheckUpdateForm"); }
    void CloseCheckUpdateForm() override { calls << QStringLiteral("CloseCheckUpdateForm"); }
    void DoUpdate() override { calls << QStringLiteral("DoUpdate"); }
    void SetSubStatusAutoAway(bool away) override {
        // The flag goes in as a number, so true is recorded as SetSubStatusAutoAway(1).
        calls << QStringLiteral("SetSubStatusAutoAway(%1)").arg(away);
    }
    void SetAppLock(bool lock, bool temporary, const QString&, bool forced) override {
        calls << QStringLiteral("SetAppLock(%1,%2,%3)").arg(lock).arg(temporary).arg(forced);
    }
    bool RunMainFrameScript(const QString& script) override {
        // The script is recorded bare, without the method's name; hasMainFrame decides the answer.
        calls << script;
        return hasMainFrame;
    }
    QWidget* MainBottomView() override { return bottomView; }
    void CancelPendingDownloads() override { calls << QStringLiteral("CancelPendingDownloads"); }
    void StopP2PListener() override { calls << QStringLiteral("StopP2PListener"); }
    void RunStep(TDmMainStep step) override { steps.push_back(step); }

    // Empties calls alone; boxTexts and steps keep growing.
    QStringList Take() {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }

    TMainRunState state;
    TServiceJsonInfo reader;
    QStringList calls;
    QStringList boxTexts;
    std::vector<TDmMainStep> steps;
    bool hasMainFrame = true;
    QWidget* bottomView = nullptr;
};
