// The main window's views (log-in, logging in, lock, main) and the browsers placed in them.
#include "uMainFrm.h"

#include "uMainFrmStyle.h"
#include "uPlugin_lang.h"
#include "uWidgetScale.h"

#include <algorithm>
#include <utility>

#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace MainFrmStyle;

// With appLocked set, lsLoggedOn gives Lock, while lsLoggedOut still gives Login. States not named
// in the switch count as being on the way in and give Logging.
TMainView MainViewFor(TLoginState state, bool appLocked) {
    // A lock kept over a log-out waits for the next log-on: the log-in view stays usable.
    if (appLocked && state == lsLoggedOn) {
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

// Works on two levels: FBaseSides chooses between the main side and the PC side, and ShowPcPage
// then picks the page within the PC side. The scanner timer runs during the Logging view alone, so
// any switch away from it has to come through here to stop it.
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

// Prepares the window before the base class shows it: held-back layouts are enabled first, so the
// queued work already meets active layouts. Hiding skips all of this.
void TFrmNemrix::setVisible(bool visible) {
    if (visible) {
        // std::exchange empties the list before the loop, so a later show finds nothing to repeat.
        for (QLayout* deferred : std::exchange(FDeferredLayouts, {})) {
            deferred->setEnabled(true);
        }
        // Set before the queued work runs: work that itself calls WhenFirstShown is then run at
        // once instead of landing in a list that has already been taken.
        FFirstShown = true;
        for (const auto& work : std::exchange(FFirstShowWork, {})) {
            work();
        }
    }
    TFrmBase::setVisible(visible);
}

void TFrmNemrix::WhenFirstShown(std::function<void()> work) {
    if (FFirstShown) {
        work();
    } else {
        FFirstShowWork.push_back(std::move(work));
    }
}

// A page joins the stack when it is first wanted; the indexOf test keeps it from being added
// twice.
void TFrmNemrix::ShowPcPage(TMainView view) {
    QWidget* page = FPcPages[PcPageIndex(view)];
    if (FPcBase->indexOf(page) < 0) {
        FPcBase->addWidget(page);
    }
    FPcBase->setCurrentWidget(page);
}

// Everything but Login and Logging maps to 2, the lock page. ShowView handles Main before it gets
// here.
int TFrmNemrix::PcPageIndex(TMainView view) {
    return view == TMainView::Login ? 0 : view == TMainView::Logging ? 1 : 2;
}

// Derives the view from the widgets on show instead of a stored value, so the two can't drift
// apart. Lock is the answer left over when neither other page matches.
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

// The view must not be null. The former browser is deleted through the event loop, not on the
// spot, so it may still sit in the layout during this call.
void TFrmNemrix::SetMainBrowserView(QWidget* view) {
    if (FMainBrowserView != nullptr) {
        FMainBrowserView->deleteLater();
    }
    FMainBrowserView = view;
    auto* layout = static_cast<QVBoxLayout*>(PnlChromiumMain->layout());
    view->setParent(PnlChromiumMain);
    layout->insertWidget(0, view, 1);
    // The stretch that held the place goes once a browser is there.
    if (layout->count() > 2 && layout->itemAt(1)->spacerItem() != nullptr) {
        delete layout->takeAt(1);
    }
    view->show();
}

void TFrmNemrix::SetNoticeBrowserView(QWidget* view) {
    view->setParent(PnlLoginNotice);
    PnlLoginNotice->layout()->addWidget(view);
    view->show();
}

// The height is read before the view joins the layout, which may resize it.
void TFrmNemrix::ShowMainBottom(QWidget* view) {
    // The page asked for its height: the bottom panel takes it, the main browser the rest.
    const int height = view->height();
    if (view->parentWidget() != PnlMainContentsBottom) {
        view->setParent(PnlMainContentsBottom);
        PnlMainContentsBottom->layout()->addWidget(view);
    }
    // Keeps the keyboard focus where the user is typing when the panel appears.
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->show();
    // The splitter keeps the panel above 100 pixels and below the window's minimum height less
    // 180, so the main browser always keeps room.
    PnlMainContentsBottom->setMinimumHeight(101);
    // A minimum height of 600 gives 419; one of 200 would give 19, so max lifts it to 101 and the
    // maximum never drops below the minimum.
    PnlMainContentsBottom->setMaximumHeight(std::max(101, minimumHeight() - 181));
    PnlMainContentsBottom->show();
    SplitterMainContentsBottom->show();
    Fill(LblChromiumMainBottom, SchemeColor(11));
    LblChromiumMainBottom->show();
    const int total = SplitterMainContentsBottom->height();
    // With a total of 700 and a height of 250 the sizes are 450 and 250; with a total of 200 the
    // first is held at 0 instead of turning negative.
    SplitterMainContentsBottom->setSizes({std::max(0, total - height), height});
}

void TFrmNemrix::ScaleContents(double factor) {
    ScaleWidgetTree(FBaseSides, factor);
}

void TFrmNemrix::ShowLoginNotice(bool shown) {
    PnlLoginNotice->setVisible(shown);
}

void TFrmNemrix::ResetInfoBars() {
    LblMainInfoUpdate->setText(
        GetPluginLangStr(QStringLiteral("1231"), QStringLiteral("최신 업데이트가 존재합니다.")));
    LblMainInfoNotice->setText(
        GetPluginLangStr(QStringLiteral("5010"), QStringLiteral("새로운 공지사항이 있습니다.")));
    LblMainInfoUpdateTag = 0;
    PnlMainInfoUpdate->hide();
    PnlMainInfoNotice->hide();
}
