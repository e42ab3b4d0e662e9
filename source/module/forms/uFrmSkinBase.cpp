#include "uFrmSkinBase.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <exception>

#include "DesktopCompositor.h"
#include "uColorScheme.h"
#include "uCommon_window.h"
#include "uFrmShadow.h"
#include "uGlobal.h"
#include "uMButtonImage.h"
#include "uProductInfo.h"
#include "uRegInfo.h"
#include "uSkinArt.h"
#include "uWindowRules.h"

namespace {

void LogEvent(const QString& text) {
    LogThread->Log(QStringLiteral("EVENT"), text);
}

Qt::CursorShape CursorOf(TSkinHit hit) {
    switch (hit) {
        case TSkinHit::Left:
        case TSkinHit::Right:
            return Qt::SizeHorCursor;
        case TSkinHit::Top:
        case TSkinHit::Bottom:
            return Qt::SizeVerCursor;
        case TSkinHit::TopLeft:
        case TSkinHit::BottomRight:
            return Qt::SizeFDiagCursor;
        case TSkinHit::TopRight:
        case TSkinHit::BottomLeft:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::ArrowCursor;
    }
}

std::optional<QRect> VisibleRect(const QWidget* control) {
    if (control == nullptr || control->isHidden()) {
        return std::nullopt;
    }
    return control->geometry();
}

template <typename... Controls>
void DeleteAndClear(Controls*&... controls) {
    ((delete controls, controls = nullptr), ...);
}

}  // namespace

bool TFrmSkinBase::CompositorPresent() {
    static const bool present =
        QGuiApplication::platformName() == u"xcb" && platform::display::compositorRunning();
    return present;
}

QFont SkinFont() {
    QFont font(QString::fromUtf8("돋움"));
    font.setPixelSize(12);
    return font;
}

TFrmSkinBase::TFrmSkinBase(const WindowOptions& options, const TSchemeDefaults& defaults,
                           QWidget* parent)
    : QWidget(parent, options.Skinned ? Qt::Window | Qt::FramelessWindowHint : Qt::Window),
      FOptions(options),
      FDefaultColors(defaults) {
    SetColorScheme(QString(), true, false);
    setMouseTracking(true);
    setFont(SkinFont());
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TFrmSkinBase::~TFrmSkinBase() {
    FreeSkinObjects();
}

void TFrmSkinBase::SetSkin(bool Enabled, const QString& FormKeyName, const QString& DirectName) {
    FSkinEnabled = Enabled;
    FOptions.FormKeyName = FormKeyName;
    FOptions.DirectName = DirectName;
    if (Enabled) {
        ApplySkin(true, true);
    }
}

void TFrmSkinBase::ApplySkin(bool Rebuild, bool Relayout) {
    if (!FSkinEnabled) {
        return;
    }
    if (Rebuild && Relayout && !FSkinBuilt) {
        FreeSkinControls();
        BuildSkinControls(true);
    }
    ApplySkinReal(Rebuild);
}

// The steps are numbered so that a failure's log line tells where it happened.
void TFrmSkinBase::ApplySkinReal(bool CallResize) {
    if (CallResize) {
        DoSkinResize();
        SetCaptionText(windowTitle());
    }
    if (FInApplySkin) {
        return;
    }
    FInApplySkin = true;
    int step = 0;
    try {
        step = 1;
        CheckMaximizedBounds();
        step = 2;
        LayoutSkinControls();
        step = 13;
        update();
        step = 15;
        FSkinBuilt = true;
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral("ApplySkinReal Error > ") + QString::fromUtf8(error.what()) +
                 QStringLiteral(" : ") + QString::number(step));
    }
    FInApplySkin = false;
}

TMButtonImage* TFrmSkinBase::MakeCaptionButton(const QImage& strip) {
    auto* button = new TMButtonImage(this);
    button->SetPicture(strip);
    button->SetMouseEffect(true);
    button->show();
    button->raise();
    return button;
}

void TFrmSkinBase::BuildSkinControls(bool Full) {
    setFont(SkinFont());
    FCloseButton = MakeCaptionButton(SkinBitmap(TSkinBitmap::Close));
    connect(FCloseButton, &TMButtonImage::Clicked, this,
            [this] { SystemButtonAction(TSkinHit::Close); });
    FMaxRestoreButton = MakeCaptionButton(
        SkinBitmap(FMaximizedLayout ? TSkinBitmap::Restore : TSkinBitmap::Maximize));
    connect(FMaxRestoreButton, &TMButtonImage::Clicked, this,
            [this] { SystemButtonAction(isMaximized() ? TSkinHit::Restore : TSkinHit::Maximize); });
    FMaxRestoreButton->setVisible(FOptions.ShowMaximize && FOptions.Sizeable &&
                                  !FOptions.FixedSize);
    FMinimizeButton = MakeCaptionButton(SkinBitmap(TSkinBitmap::Minimize));
    connect(FMinimizeButton, &TMButtonImage::Clicked, this,
            [this] { SystemButtonAction(TSkinHit::Minimize); });
    FMinimizeButton->setVisible(FOptions.ShowMinimize && !FOptions.OwnerModal);
    if (!Full) {
        return;
    }
    FStayOnTopButton = MakeCaptionButton(SkinBitmap(TSkinBitmap::StayOnTopOff));
    connect(FStayOnTopButton, &TMButtonImage::Clicked, this, [this] { SetStayOnTop(!FStayOnTop); });
    FStayOnTopButton->setVisible(FOptions.ShowStayOnTopButton);
    FMainMenuButton = MakeCaptionButton(SkinBitmap(TSkinBitmap::MainMenu));
    connect(FMainMenuButton, &TMButtonImage::Clicked, this, [this] {
        if (FSkinMenu) {
            FSkinMenu->setProperty("fromSkin", 1);
            FSkinMenu->popup(QCursor::pos());
        }
    });
    FMainMenuButton->setVisible(FOptions.ShowMainMenuButton);
    FTransparencyBar = new TMButtonImage(this);
    FTransparencyBar->SetPicture(SkinBitmap(TSkinBitmap::TransparentBar));
    FTransparencyGrip = MakeCaptionButton(SkinBitmap(TSkinBitmap::TransparentGrip));
    FTransparencyGrip->installEventFilter(this);
    FTransparencyBar->setVisible(FOptions.ShowTransparencyGrip);
    FTransparencyGrip->setVisible(FOptions.ShowTransparencyGrip);
    FTransparencyGrip->raise();

    FCaptionLabel = new QLabel(this);
    QFont bold = font();
    bold.setBold(true);
    FCaptionLabel->setFont(bold);
    FCaptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    FCaptionLabel->setVisible(!FOptions.OnlyBorder);
    RecolourCaption();
    LayoutSkinControls();
    if (FOptions.ShowStayOnTopButton) {
        SetStayOnTop(TRegInfo::GetFormStayOnTop(this, FOptions.FormKeyName, FOptions.DirectName));
    }
    if (FOptions.ShowTransparencyGrip) {
        SetTransparency(
            TRegInfo::GetFormTransparent(this, FOptions.FormKeyName, FOptions.DirectName));
    }
}

void TFrmSkinBase::FreeSkinControls() {
    DeleteAndClear(FCloseButton, FMaxRestoreButton, FMinimizeButton, FStayOnTopButton,
                   FMainMenuButton, FTransparencyBar, FTransparencyGrip, FCaptionLabel);
    FSkinBuilt = false;
}

void TFrmSkinBase::FreeSkinObjects() {
    if (FShadow != nullptr) {
        delete FShadow;
        FShadow = nullptr;
    }
    FreeSkinControls();
}

void TFrmSkinBase::LayoutSkinControls() {
    if (FCloseButton == nullptr) {
        return;
    }
    TCaptionButtonSpec spec;
    spec.ShowMaxRestore = !FMaxRestoreButton->isHidden();
    spec.ShowMinimize = !FMinimizeButton->isHidden();
    spec.MaxRestore = FMaxRestoreButton->size();
    spec.ShowStayOnTop = FStayOnTopButton != nullptr && !FStayOnTopButton->isHidden();
    spec.ShowMainMenu = FMainMenuButton != nullptr && !FMainMenuButton->isHidden();
    spec.ShowTransparency = FTransparencyGrip != nullptr && !FTransparencyGrip->isHidden();
    const TCaptionLayout layout = LayoutCaptionButtons(width(), FOptions.OnlyBorder, spec);
    const TCaptionControls& c = layout.Controls;
    FCloseButton->move(c.Close->topLeft());
    if (c.MaxRestore)
        FMaxRestoreButton->move(c.MaxRestore->topLeft());
    if (c.Minimize)
        FMinimizeButton->move(c.Minimize->topLeft());
    if (c.StayOnTop)
        FStayOnTopButton->move(c.StayOnTop->topLeft());
    if (c.MainMenu)
        FMainMenuButton->move(c.MainMenu->topLeft());
    if (c.TransparencyBar) {
        FTransparencyBar->move(c.TransparencyBar->topLeft());
        FTransparencyGrip->move(TransparencyGripLeft(c.TransparencyBar->left(),
                                                     FTransparencyGrip->width() / 2, FTransparency),
                                c.TransparencyGrip->top());
    }
    if (FCaptionLabel != nullptr) {
        const int textHeight = FCaptionLabel->fontMetrics().height();
        FCaptionLabel->setGeometry(CaptionLabelLeft, (SkinCaptionHeight - textHeight) / 2 + 3,
                                   std::max(0, CaptionLabelWidth(layout)), textHeight);
        QSize size;
        FCaptionLabel->setText(TCommonClass::GetEllipsisText(
            windowTitle(), FCaptionLabel->fontMetrics(), size, FCaptionLabel->width()));
    }
}

void TFrmSkinBase::SetCaptionText(const QString& Text) {
    if (Text != windowTitle()) {
        setWindowTitle(Text);
    }
    if (FSkinEnabled && FCaptionLabel != nullptr) {
        QSize size;
        FCaptionLabel->setText(TCommonClass::GetEllipsisText(Text, FCaptionLabel->fontMetrics(),
                                                             size, FCaptionLabel->width()));
    }
}

void TFrmSkinBase::RecolourCaption() {
    if (FCaptionLabel == nullptr) {
        return;
    }
    const QColor color =
        FSchemeColors[FIsActive ? CaptionTextColorActive : CaptionTextColorInactive];
    FCaptionLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

void TFrmSkinBase::SetColorScheme(const QString& Text, bool UseAppScheme, bool Apply) {
    QStringList entries;
    if (UseAppScheme && MyInfo.AppColorScheme) {
        entries = *MyInfo.AppColorScheme;
    } else {
        SplitColorScheme(Text, entries);
        TRegInfo::SetFormColor(FOptions.FormKeyName, FOptions.DirectName, Text);
    }
    FSchemeColors = SchemeColorsFrom(entries, FDefaultColors);
    if (Apply) {
        RecolourCaption();
        ApplySkin(true, false);
        update();
    }
}

void TFrmSkinBase::CheckMaximizedBounds() {
    const bool maximized = isMaximized();
    if (maximized != FMaximizedLayout) {
        FMaximizedLayout = maximized;
        UpdateMaxRestoreStrip();
    }
}

void TFrmSkinBase::UpdateMaxRestoreStrip() {
    if (FMaxRestoreButton == nullptr) {
        return;
    }
    FMaxRestoreButton->SetMouseEffect(false);
    FMaxRestoreButton->SetPicture(
        SkinBitmap(FMaximizedLayout ? TSkinBitmap::Restore : TSkinBitmap::Maximize));
    FMaxRestoreButton->SetMouseEffect(true);
    LayoutSkinControls();
}

QString TFrmSkinBase::GetUnicodeClassName() const {
    return QString::fromLatin1(metaObject()->className()) + QStringLiteral(".UnicodeClass");
}

TSkinHitInput TFrmSkinBase::HitInput() const {
    TSkinHitInput in;
    in.ClientWidth = width();
    in.ClientHeight = height();
    in.OnlyBorder = FOptions.OnlyBorder;
    in.Sizeable = FOptions.Sizeable;
    in.Maximized = isMaximized();
    in.FixedSize = FOptions.FixedSize;
    in.Enabled = isEnabled();
    const bool fixedByLimits = minimumSize() == maximumSize() && !minimumSize().isEmpty();
    in.SizeFree = !fixedByLimits;
    in.Controls.CaptionLabel = VisibleRect(FCaptionLabel);
    in.Controls.Close = VisibleRect(FCloseButton);
    in.Controls.MaxRestore = VisibleRect(FMaxRestoreButton);
    in.Controls.Minimize = VisibleRect(FMinimizeButton);
    in.Controls.StayOnTop = VisibleRect(FStayOnTopButton);
    in.Controls.MainMenu = VisibleRect(FMainMenuButton);
    in.Controls.TransparencyBar = VisibleRect(FTransparencyBar);
    in.Controls.TransparencyGrip = VisibleRect(FTransparencyGrip);
    return in;
}

std::optional<TSkinHit> TFrmSkinBase::HitTest(QPoint pos) const {
    if (!FSkinEnabled || !FSkinBuilt) {
        return std::nullopt;
    }
    return SkinHitTest(HitInput(), pos);
}

QRect TFrmSkinBase::SkinClientArea() const {
    return FSkinEnabled ? SkinClientRect(width(), height(), FOptions.OnlyBorder) : rect();
}

TMButtonImage* TFrmSkinBase::CaptionButton(TSkinHit hit) const {
    switch (hit) {
        case TSkinHit::Close:
            return FCloseButton;
        case TSkinHit::Maximize:
        case TSkinHit::Restore:
            return FMaxRestoreButton;
        case TSkinHit::Minimize:
            return FMinimizeButton;
        default:
            return nullptr;
    }
}

void TFrmSkinBase::SystemButtonAction(TSkinHit hit) {
    switch (hit) {
        case TSkinHit::Minimize:
            showMinimized();
            break;
        case TSkinHit::Maximize:
            if (!FOptions.FixedSize) {
                showMaximized();
            }
            break;
        case TSkinHit::Restore:
            showNormal();
            break;
        case TSkinHit::Close:
            CloseButtonClick();
            break;
        default:
            break;
    }
}

void TFrmSkinBase::CaptionMouseDown(Qt::MouseButton Button, QPoint) {
    if (Button == Qt::LeftButton && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
    }
}

void TFrmSkinBase::RebuildSkin() {
    if (!FSkinEnabled) {
        return;
    }
    FreeSkinControls();
    BuildSkinControls(true);
    ApplySkinReal(true);
}

void TFrmSkinBase::ApplyDefaultColors() {
    FSchemeColors = SchemeColorsFrom(QStringList(), FDefaultColors);
    RecolourCaption();
    update();
}

void TFrmSkinBase::CloseButtonClick() {
    close();
}

void TFrmSkinBase::SetupFormBounds(bool) {
    if (FSkinEnabled && FOptions.Sizeable && !FOptions.FixedSize && FShadow == nullptr &&
        TFrmShadow::Supported()) {
        FShadow = new TFrmShadow(this);
    }
}

void TFrmSkinBase::ActiveChanged(bool Active) {
    if (FSkinEnabled && FShadow != nullptr) {
        QPointer<TFrmShadow> shadow = FShadow;
        QMetaObject::invokeMethod(
            FShadow,
            [shadow, Active] {
                if (shadow)
                    shadow->OwnerActivated(Active);
            },
            Qt::QueuedConnection);
    }
}

void TFrmSkinBase::DoShow() {
    if (FSkinEnabled && FShadow != nullptr) {
        QMetaObject::invokeMethod(FShadow, &TFrmShadow::OwnerShown, Qt::QueuedConnection);
    }
}

void TFrmSkinBase::DoHide() {
    if (FSkinEnabled && FShadow != nullptr) {
        QMetaObject::invokeMethod(FShadow, &TFrmShadow::HideShadow, Qt::QueuedConnection);
    }
}

void TFrmSkinBase::NotifyShadowEnabled(TFrmSkinBase* Form, bool Enabled) {
    if (Form != nullptr && Form->FShadow != nullptr) {
        QPointer<TFrmShadow> shadow = Form->FShadow;
        QMetaObject::invokeMethod(
            shadow,
            [shadow, Enabled] {
                if (shadow)
                    shadow->setEnabled(Enabled);
            },
            Qt::QueuedConnection);
    }
}

void TFrmSkinBase::NotifyShadowConstraints() {
    if (FSkinEnabled && FShadow != nullptr) {
        QMetaObject::invokeMethod(FShadow, &TFrmShadow::TakeConstraints, Qt::QueuedConnection);
    }
}

QWidget* TFrmSkinBase::GetShadowOrSelf() {
    return FShadow != nullptr ? static_cast<QWidget*>(FShadow) : this;
}

void TFrmSkinBase::SetStayOnTop(bool On) {
    if (!FSkinEnabled || FStayOnTopButton == nullptr || FStayOnTopButton->isHidden()) {
        return;
    }
    FStayOnTop = On;
    FStayOnTopButton->SetMouseEffect(false);
    FStayOnTopButton->SetPicture(
        SkinBitmap(On ? TSkinBitmap::StayOnTopOn : TSkinBitmap::StayOnTopOff));
    FStayOnTopButton->SetMouseEffect(true);
    // Through the native window, so that a shown window keeps its place and is not re-created.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, On);
    if (QWindow* window = windowHandle()) {
        overrideWindowFlags(flags);
        window->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
    TRegInfo::SetFormStayOnTop(this, FOptions.FormKeyName, On, FOptions.DirectName);
    if (isVisible()) {
        DoShow();
    }
}

void TFrmSkinBase::ApplyAlpha(int alpha) {
    static bool told = false;
    if (alpha < 255 && !CompositorPresent() && !told) {
        told = true;
        LogEvent(QStringLiteral(
            "SetWindowAlpha: no compositing window manager, window translucency has no effect"));
    }
    setWindowOpacity(alpha / 255.0);
}

void TFrmSkinBase::SetTransparency(int Value) {
    FTransparency = ClampTransparency(Value);
    LayoutSkinControls();
    ApplyAlpha(RestoredTransparencyAlpha(FTransparency));
    TRegInfo::SetFormTransparent(this, FOptions.FormKeyName, FTransparency, FOptions.DirectName);
}

bool TFrmSkinBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FTransparencyGrip || FTransparencyBar == nullptr) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                FGripDragging = true;
                FGripDragX = int(mouse->globalPosition().x());
            }
            break;
        case QEvent::MouseMove:
            if (FGripDragging) {
                const int x = int(mouse->globalPosition().x());
                const int half = FTransparencyGrip->width() / 2;
                const int barLeft = FTransparencyBar->x();
                const int start = barLeft - half;
                const int left = std::clamp(FTransparencyGrip->x() + x - FGripDragX, start,
                                            start + FTransparencyBar->width());
                FGripDragX = x;
                FTransparencyGrip->move(left, FTransparencyGrip->y());
                FTransparency = TransparencyValueAt(barLeft, FTransparencyBar->width(), half, left);
                ApplyAlpha(DraggedTransparencyAlpha(FTransparency));
            }
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton && FGripDragging) {
                FGripDragging = false;
                TRegInfo::SetFormTransparent(this, FOptions.FormKeyName, FTransparency,
                                             FOptions.DirectName);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmSkinBase::paintEvent(QPaintEvent*) {
    if (!FSkinEnabled) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), FSchemeColors[CaptionBgColor]);
    if (height() > SkinCenterMinHeight) {
        const QRect centre = FOptions.OnlyBorder ? SkinClientRect(width(), height(), true)
                                                 : SkinPieces(width(), height(), false).Center;
        painter.fillRect(centre, Qt::white);
    }
}

void TFrmSkinBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FSkinEnabled && FSkinBuilt) {
        ApplySkin(false, true);
        DoSkinResize();
    }
    if (FShadow != nullptr) {
        FShadow->OwnerGeometryChanged();
    }
}

void TFrmSkinBase::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (FShadow != nullptr) {
        FShadow->OwnerGeometryChanged();
    }
}

void TFrmSkinBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        DoShow();
    }
}

void TFrmSkinBase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        DoHide();
    }
}

void TFrmSkinBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && FSkinEnabled && FOptions.FixedSize &&
        isMaximized()) {
        // A window that must keep its size is never maximised, whoever asks.
        QMetaObject::invokeMethod(this, &QWidget::showNormal, Qt::QueuedConnection);
        return;
    }
    if (event->type() == QEvent::WindowStateChange && FSkinEnabled && FSkinBuilt) {
        ApplySkin(false, true);
        if (FShadow != nullptr) {
            FShadow->OwnerGeometryChanged();
        }
    }
}

bool TFrmSkinBase::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        const bool active = event->type() == QEvent::WindowActivate;
        FIsActive = active;
        ActiveChanged(active);
    }
    return QWidget::event(event);
}

void TFrmSkinBase::mousePressEvent(QMouseEvent* event) {
    const auto hit = HitTest(event->position().toPoint());
    if (!hit || event->button() != Qt::LeftButton) {
        return QWidget::mousePressEvent(event);
    }
    QWindow* window = windowHandle();
    if (IsSizingHit(*hit) && window != nullptr) {
        window->startSystemResize(EdgesOfHit(*hit));
    } else if (*hit == TSkinHit::Caption) {
        CaptionMouseDown(event->button(), event->position().toPoint());
    } else {
        QWidget::mousePressEvent(event);
    }
}

void TFrmSkinBase::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto hit = HitTest(event->position().toPoint());
    const bool canMaximize = FMaxRestoreButton != nullptr && !FMaxRestoreButton->isHidden();
    if (hit == TSkinHit::Caption && event->button() == Qt::LeftButton && canMaximize) {
        SystemButtonAction(isMaximized() ? TSkinHit::Restore : TSkinHit::Maximize);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TFrmSkinBase::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (!isEnabled()) {
        return;
    }
    const auto hit = HitTest(event->position().toPoint());
    setCursor(hit ? CursorOf(*hit) : Qt::ArrowCursor);
    if (hit && IsSizingHit(*hit) && FShadow != nullptr) {
        FShadow->ShowShadow(true);
    }
}
