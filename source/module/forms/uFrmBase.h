#pragma once
// TFrmBase: the base of every client window. From its WindowOptions it decides how the window is
// owned, placed, shown and activated; it keeps its position, re-activates the right window when
// it closes, flashes and shakes on request, hides under the application lock, zooms, tells the
// main page which window became active, and hosts one browser in its client area. The registry
// of open windows (OpenForms) is its class operations.

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "uFrmSkinBase.h"
#include "uHostedBrowser.h"
#include "uWindowRules.h"

class QPushButton;

// Popup kinds the base treats apart.
constexpr int WindowKindContextMenu = 20;
constexpr int WindowKindAlarm = 22;
constexpr int WindowKindAlarmNotice = 23;

class TFrmBase : public TFrmSkin {
    Q_OBJECT
    // Read by the settings routines, which know windows only as widgets.
    Q_PROPERTY(QString FormClassName READ FormClassName CONSTANT)
public:
    // OwnerMainForm: the window that owns this one (for native windows the main window); the main
    // window itself passes nullptr.
    TFrmBase(const WindowOptions& options, QWidget* OwnerMainForm);
    ~TFrmBase() override;

    // Web views: the browser this window hosts (its widget goes into the client area).
    void HostBrowser(std::unique_ptr<THostedBrowser> browser, bool hasOpener);
    THostedBrowser* HostedBrowser() const { return FBrowser.get(); }
    QWidget* BrowserView() const;
    // The main window's browser: page callbacks run in its page. Set by the client controller.
    static void SetChromiumMain(THostedBrowser* browser);

    QWidget* OwnerMainForm() const { return FOwnerMainForm; }
    QWidget* PanelBase() const { return FPanelBase; }
    QWidget* HeaderLine() const { return FHeaderLine; }
    QPushButton* HiddenButton() const { return FHiddenButton; }
    // Windows that lay out PanelBase themselves set this.
    void SetOwnPanelLayout(bool own) { FOwnPanelLayout = own; }
    int WindowKind() const { return Options().WindowKind; }
    // The class the registry, the cascade and the older setting names know the window by:
    // the options' class name (windows whose class comes from a table), else its own.
    QString FormClassName() const {
        return Options().FormClassName.isEmpty() ? QString::fromLatin1(metaObject()->className())
                                                 : Options().FormClassName;
    }
    QString TargetName() const { return Options().TargetName; }
    // The window has finished its construction.
    bool Initialised() const { return FInitialised; }
    bool Closing() const { return FClosing; }
    bool Shown() const { return FShown; }
    bool PositionRestored() const { return FPositionRestored; }
    bool WasMovedOrSized() const { return FMoved || FSized; }
    bool BrowserGotFocus() const { return FBrowserGotFocus; }
    void SetBrowserGotFocus(bool on) { FBrowserGotFocus = on; }
    int ZoomPercent() const { return FZoomPercent; }
    bool Flashing() const { return FFlash.Running; }
    bool Shaking() const { return FTimerShake.isActive(); }
    QTimer& DragGuardTimer() { return FTimerDragGuard; }
    // A scheme colour by index; an index out of range gives the default of entry 0, logged.
    QColor SchemeColor(int index) const;

    // Showing: the first call places the window and shows it 100 ms later. Web views: the host
    // calls it when the browser exists (false) and when the page has loaded (true); native
    // windows call ShowForm.
    void DoShowFormStart(bool LoadEnd);
    void ShowForm() { DoShowFormStart(true); }
    void SetSkinCaption(const QString& Text);
    void FlashAction(bool On);
    void StopFlashAction(const QString& Source);
    static void StartShake(TFrmBase* Window, bool WithSound);
    void PlayNotifySound();
    void PlayShakeSound();
    void AppLock();
    void SetZoom();
    void ChangeOnlyBorderForm(bool On);
    void ChangeEnabled(bool Enabled);
    void OnHitTestGap();
    void DoActiveWindow();
    // Letting lower-privileged senders' messages through: no such filter here; logged only.
    void UIPI_MessageFilter(unsigned Message, bool Allow);
    void CloseButtonClick() override;
    // While the application is locked a registered window is not shown: it waits hidden and
    // AppLockAll shows it at the unlock.
    void setVisible(bool visible) override;

    // The registry of open windows. ClassName filters by class name when not empty. Searches
    // run from the newest window to the oldest.
    static QList<TFrmBase*> OpenForms();
    static int CloseWindowAll(const QString& ClassName);
    static bool CloseWindowByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd);
    static bool CloseActionWindowByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd,
                                               bool OnlyWithKeyPreview);
    static bool AfterCreatedBrowserByBrowserHWnd(const QString& ClassName,
                                                 const QWidget* BrowserWnd);
    static bool LoadEndBrowserByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd);
    // The window whose native window has Handle (the owner handle a popup name carries).
    static TFrmBase* FindFormByHWnd(const QString& ClassName, WId Handle);
    static TFrmBase* FindFormByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd);
    static QString FindDirectNameByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd);
    static QString FindTargetNameByBrowserHWnd(const QString& ClassName, const QWidget* BrowserWnd);
    // "NEMRIX" and "app-main:0" name the main window: nullptr with IsMain set.
    static TFrmBase* FindFormByDirectName(const QString& Name, bool& IsMain);
    static TFrmBase* SetInactiveTopFormByBrowserHWnd(const QString& ClassName,
                                                     const QWidget* BrowserWnd);
    static TFrmBase* BringToFrontFormByBrowserHWnd(const QString& ClassName,
                                                   const QWidget* BrowserWnd, bool IncludeMinimized,
                                                   bool Activate);
    static int BringToFrontFormAll(const QString& ClassName, bool Activate);
    static TFrmBase* BrowserGotFocusByBrowserHWnd(const QString& ClassName,
                                                  const QWidget* BrowserWnd);
    static TFrmBase* BrowserSetFocusByBrowserHWnd(const QString& ClassName,
                                                  const QWidget* BrowserWnd);
    static int AppLockAll();
    static int SetZoomAll();
    static int ChangeEnabledAll(bool Enabled, TFrmBase* MainWindow);
    // The Tab key went down (On false) or up (On true): while it is down, the keyboard focus
    // stays inside the page of the foreground web-view window (the main window is skipped).
    // The result is the number of windows passed over before it.
    static int ChangeFormChildStyle(bool On);
    static int ChangeAppFormColor(const QString& Scheme, TFrmBase* MainWindow);
    static bool IsMainDirectName(const QString& Name);

protected:
    virtual void DoBeforeShowForm() { FBeforeShowDone = true; }
    virtual void DoAfterShowForm() { FAfterShowDone = true; }
    virtual void ResponseSelectUserForm(bool, const QString&, const QString&, const QString&) {}
    // The window's own controls at a new zoom; a page's window has none (its page zooms).
    virtual void ScaleContents(double) {}

    void DoSkinResize() override;
    void SetupFormBounds(bool ApplyZoom) override;
    void ActiveChanged(bool Active) override;
    void DoShow() override;
    void UserSizeMoveStarted() override;

    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static QList<TFrmBase*>& Registry();
    void InitBaseTimers();
    void InitBaseState();
    void Cascade();
    void DoShowForm();
    void DoClose();
    void SavePositionIfKept();
    void SaveFormPositionAfter();
    void ReactivateAfterSizeMove();
    void OnTimerFlash();
    void OnTimerShake();
    void ApplyFlashAction(const TFlashSchedule::TAction& action);
    bool CountsActive() const;
    void RunPageCall(const QString& script, const QString& failureText);
    void EnsureOnScreen();
    void LogError(const QString& text) const;

    QPointer<QWidget> FOwnerMainForm;
    std::unique_ptr<THostedBrowser> FBrowser;
    bool FHasOpener = false;
    QWidget* FPanelBase = nullptr;
    QWidget* FHeaderLine = nullptr;
    QPushButton* FHiddenButton = nullptr;
    bool FOwnPanelLayout = false;
    QPointer<QWidget> FPreviousActiveWindow;
    int FZoomPercent = 100;

    bool FInitialised = false, FClosing = false, FShowStarted = false, FShown = false;
    bool FBeforeShowDone = false, FAfterShowDone = false, FMoved = false, FSized = false;
    bool FPositionRestored = false, FBrowserGotFocus = false, FNotifySoundDecided = false;
    bool FAppLockHidden = false;
    bool FUserSizeMove = false;       // the user moves or sizes the window; cleared once it settles
    bool FBrowserKeepsFocus = false;  // the Tab key is down over this window's page

    QTimer FTimerShow, FTimerFlash, FTimerShake, FTimerActiveWindow, FTimerDragGuard,
        FTimerSizeMove;
    TFlashSchedule FFlash;
    QPoint FShakeStart;
    int FShakeStep = 0;
    bool FShakeWithSound = false;
};
