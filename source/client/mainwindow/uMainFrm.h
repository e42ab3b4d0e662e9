#pragma once
// TFrmNemrix: the client's main window, a skinned base window. Its log-in side shows the log-in,
// logging-in and lock pages; its main side hosts the web application's browser with the notice
// and update bars and the bottom panel. It decides almost nothing itself: its events, controls
// and menus are forwarded to the client controller. It also receives the command line that a
// second start hands over.

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "uFrmBase.h"
#include "uProductInfo.h"

class QAction;
class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QSocketNotifier;
class QSplitter;
class QStackedWidget;
class TMButtonImage;
class TMainFormController;

namespace platform::handover {
class Receiver;
struct Message;
}  // namespace platform::handover

// The four views of the window.
enum class TMainView { Login, Logging, Lock, Main };

// The view a log-in state shows: log-in in states 0 and 1, logging in in 2 to 4, the main side
// when logged on; the lock page while logged on and locked.
TMainView MainViewFor(TLoginState state, bool appLocked);

class TFrmNemrix : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmNemrix(QWidget* parent = nullptr);
    ~TFrmNemrix() override;

    static WindowOptions MainWindowOptions();
    // Looks up the fonts the window asks for first, so that the font database and the
    // system's font configuration are loaded before it needs them. Safe on a worker thread.
    static void WarmUpFonts();
    // The window class a second start looks for: the class name followed by ".UnicodeClass".
    static QString GetUnicodeClassName();

    // The operations the window's events lead to; nullptr leaves them undone.
    void SetController(TMainFormController* controller) { FController = controller; }
    // Where Caps Lock is read; tests drive it.
    void SetCapsLockProbe(std::function<bool()> probe) { FCapsLockOn = std::move(probe); }

    // The log-in page lays itself out as the window first shows (see BuildLoginSide).
    void setVisible(bool visible) override;
    // Hosts the main browser's view (the controller makes it); the window owns it from then on.
    void SetMainBrowserView(QWidget* view);
    // Hosts the log-in view's notice browser.
    void SetNoticeBrowserView(QWidget* view);
    // Runs work as the window first shows (at once when it already has): what only a shown
    // window needs waits until after the message loop runs.
    void WhenFirstShown(std::function<void()> work);
    // The "mainbottom" page's view goes into the bottom panel, which then shows with its
    // splitter and the line above it.
    void ShowMainBottom(QWidget* view);
    // The log-in view's notice panel below the log-in panel, or out of sight.
    void ShowLoginNotice(bool shown);
    // The update and notice bars hidden, with their first texts.
    void ResetInfoBars();

    void ShowView(TMainView view);
    TMainView CurrentView() const;
    // The certificate user's log-in view in place of the normal one, or back; the id edit of
    // the view shown gets the focus.
    void ShowLoginKind(bool certificate);
    // The id edit of the log-in view shown.
    QLineEdit* LoginIdEdit() const;

    // Controls the controller reads and writes.
    QLineEdit *EditLoginCompanyCode, *EditLoginID, *EditLoginPassword, *EditLoginIDPKI,
        *EditLockRelease;
    QLabel *LblLoginPasswordCapsLockInfo, *LblLockPasswordCapsLockInfo;
    QLabel *LblBtnLogin, *LblBtnLogingCancel, *LblBtnLockRelease;
    QPushButton *BtnLogin, *BtnLogingCancel, *BtnLockRelease;
    QCheckBox* CheckBoxAutoLogin;
    QLabel *LblLoginPKIInfo, *LblLoginPKIWeb;
    QLabel *LblAutoLogin, *LblFindPw, *LblLogingWait, *LblWaitOptimizing, *LblLockInfoTitle,
        *LblLockReleaseID, *LblLockPassword;
    QWidget *PnlLoginNormal, *PnlLoginPKI, *PnlLoginNotice;
    QWidget *PnlMainInfoNotice, *PnlMainInfoUpdate, *PnlChromiumMain, *PnlMainContentsBottom;
    QLabel *LblMainInfoNotice, *LblMainInfoUpdate, *LblChromiumMainBottom;
    TMButtonImage *BtnCloseMainInfoNotice, *BtnCloseMainInfoUpdate;
    QSplitter* SplitterMainContentsBottom;
    // The kind of update on offer: 3 a full installation, 4 a changed web application, 1 or 2
    // an update.
    int LblMainInfoUpdateTag = 0;
    QMenu *PopupMenuTrayIcon, *PopupMenuSelection, *PopupMenuEditable;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The log-in and main sides grow with the zoom as the window does.
    void ScaleContents(double factor) override;

private:
    void BuildMainSide(QWidget* side);
    void BuildLoginSide(QWidget* side);
    QWidget* BuildLoginPage();
    QWidget* BuildLoggingPage();
    QWidget* BuildLockPage();
    void ShowPcPage(TMainView view);
    static int PcPageIndex(TMainView view);
    void BuildMenus();
    // The texts of the log-in side and the menus from the language table.
    void ApplyLanguageTexts();
    QLabel* MakeLabelButton(const QString& text, int tag, QPushButton*& companion);
    QLineEdit* MakeEdit(bool password);
    QLabel* MakeLinkLabel(const char* name, const QString& text, QWidget* parent);
    void WireControls();
    void UpdateCapsLockHint(QLineEdit* edit);
    void HoverLabelButton(int tag, bool over);
    void LblAutoLoginClick();
    void LblMainInfoUpdateClick();

    void ListenForHandOver();
    void OnHandOverWaiting();
    qint64 OnCopyData(const platform::handover::Message& message);

    TMainFormController* FController = nullptr;
    std::function<bool()> FCapsLockOn;
    QStackedWidget* FBaseSides = nullptr;  // the main side and the log-in side
    QWidget* FPnlBaseMain = nullptr;
    QWidget* FPnlBasePc = nullptr;
    QStackedWidget* FPcBase = nullptr;   // the pages of the log-in side once shown
    std::array<QWidget*, 3> FPcPages{};  // TsLogin, TsLoging, TsLock
    bool FFirstShown = false;
    std::vector<std::function<void()>> FFirstShowWork;
    // Layouts held back until the window first shows.
    QList<QLayout*> FDeferredLayouts;
    QWidget* FMainBrowserView = nullptr;
    QList<QWidget*> FCaptionDragAreas;
    QTimer* FScannerTimer = nullptr;
    QList<QLabel*> FScannerLights;
    int FScannerStep = 0;

    std::unique_ptr<platform::handover::Receiver> FHandOver;
    QSocketNotifier* FHandOverNotifier = nullptr;
};

extern TFrmNemrix* FrmNemrix;
