/*
 * Builds, places, paints and frees the parts a skinned window draws for itself. SetSkin leads
 * through ApplySkin, which creates the controls while FSkinBuilt is false, to ApplySkinReal, which
 * lays them out and sets that flag. A null control pointer means not built, and isHidden() decides
 * whether a button gets a place. SetColorScheme fills FSchemeColors, which paintEvent and
 * RecolourCaption read. Saved stay-on-top and transparency values are read while building and
 * written back by their setters.
 */
#include "uFrmSkinBase.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QWindow>

#include <exception>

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

// Takes the pointers by reference, so each is null after its delete; LayoutSkinControls and
// RecolourCaption test for that null. A pointer that is already null does no harm.
template <typename... Controls>
void DeleteAndClear(Controls*&... controls) {
    ((delete controls, controls = nullptr), ...);
}

}  // namespace

QFont SkinFont() {
    QFont font(QString::fromUtf8("돋움"));
    font.setPixelSize(12);
    return font;
}

// The base class is constructed before FOptions, so the window flags come from the options
// parameter. Apply is false here: the colours are ready for the first paint, but nothing is laid
// out during construction.
TFrmSkinBase::TFrmSkinBase(const WindowOptions& options, const TSchemeDefaults& defaults,
                           QWidget* parent)
    : QWidget(parent, options.Skinned ? Qt::Window | Qt::FramelessWindowHint : Qt::Window),
      FOptions(options),
      FDefaultColors(defaults) {
    SetColorScheme(QString(), true, false);
    // Without tracking, moves arrive only while a button is down, and mouseMoveEvent could not
    // show the edge cursors on a plain hover.
    setMouseTracking(true);
    setFont(SkinFont());
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TFrmSkinBase::~TFrmSkinBase() {
    FreeSkinObjects();
}

// The keys are stored first because building the controls reads the saved values under them.
// Controls that already exist are kept, so new keys alone do not reload those values; RebuildSkin
// does.
void TFrmSkinBase::SetSkin(bool Enabled, const QString& FormKeyName, const QString& DirectName) {
    FSkinEnabled = Enabled;
    FOptions.FormKeyName = FormKeyName;
    FOptions.DirectName = DirectName;
    if (Enabled) {
        ApplySkin(true, true);
    }
}

// Rebuild is also passed on as CallResize. ApplySkin(true, false) from SetColorScheme therefore
// keeps the controls but runs DoSkinResize, while ApplySkin(false, true) from resizeEvent only
// lays out again.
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
    // This part lies ahead of the FInApplySkin guard, so a nested call still resizes and sets the
    // caption before it returns.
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
        // Set last, so an exception in an earlier step leaves the flag as it was. While it is
        // false, HitTest answers nothing and resizeEvent skips the layout.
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
    // An explicit show clears isHidden() even before the window itself is visible.
    // LayoutSkinControls relies on this, as isVisible() would still be false then.
    button->show();
    button->raise();
    return button;
}

// Overwrites the control pointers, so callers run FreeSkinControls first. With Full false only the
// close, maximise and minimise buttons are made, and the other pointers stay null.
void TFrmSkinBase::BuildSkinControls(bool Full) {
    setFont(SkinFont());
    FCloseButton = MakeCaptionButton(SkinBitmap(TSkinBitmap::Close));
    connect(FCloseButton, &TMButtonImage::Clicked, this,
            [this] { SystemButtonAction(TSkinHit::Close); });
    FMaxRestoreButton = MakeCaptionButton(
        SkinBitmap(FMaximizedLayout ? TSkinBitmap::Restore : TSkinBitmap::Maximize));
    // The state is read at the click, so one button serves both actions whatever the state was
    // when it was built.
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
    // The grip must stay above the bar it slides on, or the bar would take its mouse presses.
    FTransparencyGrip->raise();

    FCaptionLabel = new QLabel(this);
    QFont bold = font();
    bold.setBold(true);
    FCaptionLabel->setFont(bold);
    // Presses on the text fall through to the window, so it can be dragged by its title.
    FCaptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    FCaptionLabel->setVisible(!FOptions.OnlyBorder);
    RecolourCaption();
    LayoutSkinControls();
    // SetStayOnTop ignores a hidden button, so this restore has to follow the setVisible calls
    // above.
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

// The shadow goes first, while its owner is still whole. A second call finds null pointers and
// deletes nothing.
void TFrmSkinBase::FreeSkinObjects() {
    if (FShadow != nullptr) {
        delete FShadow;
        FShadow = nullptr;
    }
    FreeSkinControls();
}

// FCloseButton stands for the three buttons that BuildSkinControls always creates together, so the
// other two are used without a check; the optional ones are tested for null.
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
        // The grip's place is computed from FTransparency, not from where it last stood, so it
        // stays true to the value when the bar moves.
        FTransparencyGrip->move(TransparencyGripLeft(c.TransparencyBar->left(),
                                                     FTransparencyGrip->width() / 2, FTransparency),
                                c.TransparencyGrip->top());
    }
    if (FCaptionLabel != nullptr) {
        const int textHeight = FCaptionLabel->fontMetrics().height();
        // The text is centred and then lowered by 3: text 8 pixels shorter than the strip starts
        // at 8 / 2 + 3 = 7. std::max turns a negative width into 0.
        FCaptionLabel->setGeometry(CaptionLabelLeft, (SkinCaptionHeight - textHeight) / 2 + 3,
                                   std::max(0, CaptionLabelWidth(layout)), textHeight);
        QSize size;
        // Shortened from the full window title each time, so letters cut off in a narrow window
        // return when it widens.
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

// Uses FIsActive as it is at the call, so it has to run again after the flag or the scheme
// changes.
void TFrmSkinBase::RecolourCaption() {
    if (FCaptionLabel == nullptr) {
        return;
    }
    const QColor color =
        FSchemeColors[FIsActive ? CaptionTextColorActive : CaptionTextColorInactive];
    FCaptionLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

// The application's scheme is used only if UseAppScheme is set and one exists. Otherwise Text is
// split into entries and also stored under the form's keys.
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

// FMaximizedLayout holds the state the button's picture was chosen for. It is updated before
// UpdateMaxRestoreStrip, which reads it; with no button yet, BuildSkinControls picks the picture
// from it later.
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

// metaObject() is virtual, so a descendant with Q_OBJECT gives its own name: a TFrmSkin returns
// "TFrmSkin.UnicodeClass".
QString TFrmSkinBase::GetUnicodeClassName() const {
    return QString::fromLatin1(metaObject()->className()) + QStringLiteral(".UnicodeClass");
}

// Unlike ApplySkin, this replaces controls that are already built, so changed options such as
// OnlyBorder reach them. The shadow is kept.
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
    // overrideWindowFlags only records the flags in the widget, and the QWindow then applies them.
    // setWindowFlags serves a widget that has no native window yet.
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
