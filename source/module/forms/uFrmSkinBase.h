#pragma once
// TFrmSkinBase: a borderless window that draws its own caption strip and border in the colours
// of its scheme, places its own caption buttons and answers the mouse on its edges and caption,
// so that it moves, sizes, maximises, minimises and closes like a framed one. TFrmSkin adds the
// built-in colours.

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "uSkinGeometry.h"
#include "uSkinScheme.h"
#include "uWindowOptions.h"
#include "uWindowRules.h"

class QLabel;
class TFrmShadow;
class TMButtonImage;

class TFrmSkinBase : public QWidget {
    Q_OBJECT
public:
    // parent: the owner a window stays above (owner-modal windows); nullptr for top-level ones.
    TFrmSkinBase(const WindowOptions& options, const TSchemeDefaults& defaults,
                 QWidget* parent = nullptr);
    ~TFrmSkinBase() override;

    const WindowOptions& Options() const { return FOptions; }
    bool SkinEnabled() const { return FSkinEnabled; }
    QString FormKeyName() const { return FOptions.FormKeyName; }
    QString DirectName() const { return FOptions.DirectName; }
    bool OnlyBorder() const { return FOptions.OnlyBorder; }
    bool IsActive() const { return FIsActive; }
    bool SkinBuilt() const { return FSkinBuilt; }
    bool MaximizedLayout() const { return FMaximizedLayout; }
    const TSchemeColors& SchemeColors() const { return FSchemeColors; }
    TFrmShadow* Shadow() const { return FShadow; }
    void SetSkinMenu(QMenu* menu) { FSkinMenu = menu; }

    void SetSkin(bool Enabled, const QString& FormKeyName, const QString& DirectName);
    void ApplySkin(bool Rebuild, bool Relayout);
    void SetCaptionText(const QString& Text);
    void SetColorScheme(const QString& Text, bool UseAppScheme, bool Apply);
    void SetStayOnTop(bool On);
    bool StayOnTop() const { return FStayOnTop; }
    void SetTransparency(int Value);
    int Transparency() const { return FTransparency; }
    // The window class name a second start looks for: the class name and ".UnicodeClass".
    QString GetUnicodeClassName() const;
    static void NotifyShadowEnabled(TFrmSkinBase* Form, bool Enabled);
    // Whether window translucency shows: a compositing manager runs on the X11 display.
    static bool CompositorPresent();
    void NotifyShadowConstraints();
    QWidget* GetShadowOrSelf();
    void FreeSkinObjects();

    // What the mouse is over at pos (client coordinates); std::nullopt where the skin does not
    // answer.
    std::optional<TSkinHit> HitTest(QPoint pos) const;
    TSkinHitInput HitInput() const;
    // The rectangle hosted content takes: the client area less the skin's border and caption.
    QRect SkinClientArea() const;
    // Runs the action of a caption button's hit code.
    void SystemButtonAction(TSkinHit hit);
    // The caption buttons, for the skin's own tests and screenshots.
    TMButtonImage* CaptionButton(TSkinHit hit) const;
    TMButtonImage* StayOnTopButton() const { return FStayOnTopButton; }
    QLabel* CaptionLabel() const { return FCaptionLabel; }

    // A press on the caption: the window moves with the mouse (also the page's move request).
    virtual void CaptionMouseDown(Qt::MouseButton Button, QPoint Pos);

protected:
    // Slots of the descendants, in order.
    virtual void DoSkinResize() {}
    virtual void CloseButtonClick();
    virtual void SetupFormBounds(bool ApplyZoom);
    virtual void ActiveChanged(bool Active);
    virtual void DoShow();
    virtual void DoHide();
    // The user has started moving or sizing the window (its caption, edges or resize band).
    virtual void UserSizeMoveStarted() {}

    void SetOnlyBorder(bool On) { FOptions.OnlyBorder = On; }
    // Frees the skin's controls and builds them again (after a change of mode).
    void RebuildSkin();
    // The built-in colours, every entry empty; nothing is stored.
    void ApplyDefaultColors();
    void SetActiveFlag(bool Active) { FIsActive = Active; }
    void RecolourCaption();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSkinControls(bool Full);
    void FreeSkinControls();
    void LayoutSkinControls();
    void ApplySkinReal(bool CallResize);
    void CheckMaximizedBounds();
    void UpdateMaxRestoreStrip();
    void ApplyAlpha(int alpha);
    TMButtonImage* MakeCaptionButton(const QImage& strip);

    WindowOptions FOptions;
    TSchemeDefaults FDefaultColors;
    TSchemeColors FSchemeColors;
    bool FSkinEnabled = false;
    bool FIsActive = false;
    bool FSkinBuilt = false;
    bool FMaximizedLayout = false;
    bool FInApplySkin = false;
    bool FStayOnTop = false;
    int FTransparency = TransparencyOpaque;
    int FGripDragX = 0;
    bool FGripDragging = false;
    QPointer<QMenu> FSkinMenu;
    TFrmShadow* FShadow = nullptr;

    QLabel* FCaptionLabel = nullptr;
    TMButtonImage* FCloseButton = nullptr;
    TMButtonImage* FMaxRestoreButton = nullptr;
    TMButtonImage* FMinimizeButton = nullptr;
    TMButtonImage* FStayOnTopButton = nullptr;
    TMButtonImage* FMainMenuButton = nullptr;
    TMButtonImage* FTransparencyBar = nullptr;
    TMButtonImage* FTransparencyGrip = nullptr;

    friend class TFrmShadow;
};

// The skinned window with the built-in colours.
class TFrmSkin : public TFrmSkinBase {
    Q_OBJECT
public:
    explicit TFrmSkin(const WindowOptions& options, QWidget* parent = nullptr)
        : TFrmSkinBase(options, SkinDefaultColors(), parent) {}
};

// The skin's font: "돋움" at 12 pixels (fontconfig maps the name to an installed Korean font).
QFont SkinFont();
