/*
 * Runs a certificate request as a small state machine around a hidden browser. DoLoginEPKI sets
 * the shared EpkiResult to -11 for "waiting", has the portal's page loaded and starts a poll
 * timer. When a page ends its load, its text is searched for a marker and the code found goes into
 * EpkiResult. Poll turns that code into an end with or without a box, or gives up when the wait
 * has run out. Finish closes the request, blanks the browser and reports to ResultAction.
 */
#include "uEpkiLogin.h"

#include "uGlobal.h"
#include "uPlugin_lang.h"
#include "uProductInfo.h"
#include "untEPKIWCtl.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <exception>

namespace {

// The limit of the wait: 3000 passes of 1 ms, counted here in passes of 10 ms.
constexpr int PollMs = 10;
// 3000 / 10 gives 300 timer passes, about three seconds.
constexpr int PassLimit = 3000 / PollMs;

void Log(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

QString Lang(int id, const char* text) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(text));
}

QString TwoLines(int first, const char* firstText, int second, const char* secondText) {
    return Lang(first, firstText) + QStringLiteral("\r\n\r\n") + Lang(second, secondText);
}

QString CallFailedText() {
    return TwoLines(1300, "업무관리 인증서 호출이 정상적으로 처리되지 않았습니다.", 1051,
                    "잠시 후 다시 시도해주세요.");
}

QString InfoLogText(const TEpkiInfo& info) {
    // The key and the IV are secrets of the request: never in the log.
    return QStringList{info.Unused1, QString(),    QString(),   info.EncryptedId,
                       info.UserId,  info.Unused6, info.Unused7}
        .join(QStringLiteral(" - "));
}

}  // namespace

std::optional<TEpkiPageResult> EpkiResultOfPage(const QString& text) {
    struct TMarker {
        const char* Text;
        int Code;
    };
    static const TMarker markers[] = {
        {"login_success", 0},
        {"login_failure", 1},
        {"웹 페이지 탐색이 취소되었습니다.", 9},
        {"login_cancle", 2},
        {"login_not_register", 3},
        {"login_not_install", 4},
        {"페이지를 표시할 수 없습니다.", 9},
        {"해당 페이지를 사용할 수 없습니다", 9},
        {"인증서 로그인중 오류가 발생", 9},
    };
    // The table's order decides when a page holds several markers: with both "login_success" and
    // "login_failure" in the text the code is 0. The search is case-sensitive, so the markers have
    // to match the page letter for letter.
    for (const TMarker& marker : markers) {
        const QString markerText = QString::fromUtf8(marker.Text);
        if (text.contains(markerText)) {
            return TEpkiPageResult{marker.Code, markerText};
        }
    }
    return std::nullopt;
}

// The browser is used without a null test and is not deleted here, so the caller has to keep it
// alive longer than this object.
TEpkiLogin::TEpkiLogin(QWebEnginePage* browser, TEpkiLoginPorts ports)
    : FBrowser(browser), FPorts(std::move(ports)) {
    FPoll.setInterval(PollMs);
    connect(&FPoll, &QTimer::timeout, this, &TEpkiLogin::Poll);
    connect(FBrowser, &QWebEnginePage::loadingChanged, this, &TEpkiLogin::OnLoadingChanged);
}

void TEpkiLogin::DoLoginEPKI(const QString& kind, const QString& data) {
    // Has to come before FKind and FData are overwritten, because Finish reports the old request's
    // failure with them.
    if (FRunning) {
        Finish(false);
    }
    Log(QStringLiteral("DoLoginEPKI : ") + QString::number(EpkiResult));
    FKind = kind;
    FData = data;
    FRunning = true;
    FPasses = 0;
    try {
        EpkiHost = FPorts.PortalHost();
        if (EpkiHost.trimmed().isEmpty()) {
            // An address without a host sends the id, its key and IV to whatever "cz" names.
            Error(QStringLiteral("no certificate portal host is configured"));
            return;
        }
        // Has to be set before polling starts: the -1 left by Finish would take Poll's default
        // branch and fail the request on its first pass.
        EpkiResult = -11;
        MyInfo.EpkiInfo.reset();
        MyInfo.EpkiInfo = EPKI_GET_INFO(FPorts.UserId());
        Log(QStringLiteral("DoLoginEPKI EPKI_GET_INFO : ") +
            (MyInfo.EpkiInfo ? InfoLogText(*MyInfo.EpkiInfo) : QString()));
        if (!MyInfo.EpkiInfo) {
            Fail(Lang(1295, "사용자 정보를 얻지 못하였습니다."));
            return;
        }
        if (!EpkiLibraryLoaded) {
            Fail(Lang(1296, "인증 정보를 얻지 못하였습니다."));
            return;
        }
        // Lowered before the page is requested, so the wait's limit does not count while the
        // portal's page is loading.
        FPageLoaded = false;
        EPKI_GET_CERT(*FBrowser, *MyInfo.EpkiInfo);
        FPoll.start();
    } catch (const std::exception& error) {
        Error(QString::fromUtf8(error.what()));
    }
}

void TEpkiLogin::Error(const QString& message) {
    Log(QStringLiteral("DoLoginEPKI Error: ") + message);
    FPorts.ShowBox(Lang(1301, "[인증서] 로그인 과정에서 에러가 발생했습니다."));
    Finish(false);
}

void TEpkiLogin::OnLoadingChanged(const QWebEngineLoadingInfo& loading) {
    // The blank page of the request before ends late; it is no answer of the portal.
    if (loading.status() != QWebEngineLoadingInfo::LoadStartedStatus &&
        loading.url() != QUrl(QStringLiteral("about:blank"))) {
        OnWebBrowserPKIAuthDocumentComplete();
    }
}

void TEpkiLogin::OnWebBrowserPKIAuthDocumentComplete() {
    if (!FRunning || FPorts.LoggedOut()) {
        return;
    }
    // The portal's page may take as long as it takes; the wait's limit runs from its end.
    FPageLoaded = true;
    // The text arrives by callback, possibly after the request has ended, so FRunning is tested
    // again inside. A page without a marker leaves the code at -11, and a later page can still
    // answer until the limit.
    FBrowser->toPlainText([this](const QString& text) {
        if (!FRunning) {
            return;
        }
        if (const std::optional<TEpkiPageResult> result = EpkiResultOfPage(text)) {
            EpkiResult = result->Code;
            Log(QStringLiteral("OnWebBrowserPKIAuthDocumentComplete RetStr: ") + result->Marker);
            // Acts on the code at once instead of waiting for the next timer pass.
            Poll();
        }
    });
}

void TEpkiLogin::Poll() {
    if (!FRunning) {
        return;
    }
    if (FPorts.LoggedOut()) {
        Log(QStringLiteral("DoLoginEPKI Fail: ") + QString::number(EpkiResult));
        Finish(false);
        return;
    }
    switch (EpkiResult) {
        case -11:
            // The left side is tested first, so passes are counted only once a page has ended its
            // load; the 300th counted pass gives up.
            if (FPageLoaded && ++FPasses >= PassLimit) {
                FBrowser->triggerAction(QWebEnginePage::Stop);
                Fail(CallFailedText());
            }
            return;
        case 0:
            Log(QStringLiteral("DoLoginEPKI Success"));
            Finish(true);
            return;
        case 1:
            Fail(TwoLines(1297, "사용자 인증을 하지 못하였습니다.", 1298,
                          "입력하신 정보를 확인하세요."));
            return;
        case 3:
            Fail(TwoLines(1299, "등록되지 않은 아이디입니다.", 1050, "관리자에게 문의하세요."));
            return;
        case 9:
            Fail(CallFailedText());
            return;
        default:  // 2 cancelled at the portal, 4 not installed: no box
            Fail(QString());
            return;
    }
}

void TEpkiLogin::Fail(const QString& box) {
    if (!box.isEmpty()) {
        FPorts.ShowBox(box);
    }
    // Logged before Finish, which puts the code back to -1.
    Log(QStringLiteral("DoLoginEPKI Fail: ") + QString::number(EpkiResult));
    Finish(false);
}

// The request is closed before the blank page is loaded and before ResultAction runs. Load events
// of the blank page then find nothing running, and an exception from ResultAction is only logged,
// with the request already ended.
void TEpkiLogin::Finish(bool ok) {
    FPoll.stop();
    FRunning = false;
    EpkiResult = -1;
    FBrowser->triggerAction(QWebEnginePage::Stop);
    FBrowser->load(QUrl(QStringLiteral("about:blank")));
    try {
        FPorts.ResultAction(FKind, FData, ok);
    } catch (const std::exception& error) {
        Log(QStringLiteral("ResultAction : Error 1: ") + QString::fromUtf8(error.what()));
    }
}
