/*
 * Builds the settings window from the page tables, fills it with the current settings and hands
 * the edited values to SaveSettings on OK. The constructor makes tabs, pages and buttons, connects
 * them, loads the values and last applies visibility and enabled states. BuildRow registers
 * controls in FControls under their object names, and loading, reading back, enabling and failure
 * reports all work through those names. They are therefore the link to the layout tables and the
 * rules. One window exists at a time, held by a file-level pointer.
 */
#include "uSettingFrm.h"

#include "uCommon_autorun.h"
#include "uCommon_browser.h"
#include "uCommon_window.h"
#include "uGlobal.h"
#include "uMain.h"
#include "uMainFrm.h"
#include "uPlugin_lang.h"
#include "uSettingSave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QWheelEvent>

namespace {

// QPointer turns null by itself when Qt destroys the form, which WA_DeleteOnClose brings about on
// closing. A plain pointer would dangle and the next ShowSettingForm would raise a deleted window.
QPointer<TFrmSetting> FrmSetting;

QString Lang(int id, const char* fallback) {
    return GetPluginLangStr(QString::number(id), QString::fromUtf8(fallback));
}

const QColor TabColor(0xF5, 0xF5, 0xF5);  // 16119285 in the form's BGR notation

}  // namespace

// Static because the constructor passes the result to TFrmBase before the members of this class
// exist.
WindowOptions TFrmSetting::SettingOptions() {
    WindowOptions options;
    options.FormKeyName = QStringLiteral("app-setting");
    options.DirectName = QStringLiteral("app-setting:0");
    options.Sizeable = false;
    options.FixedSize = true;
    options.ShowMaximize = false;
    options.KeyPreview = true;
    options.Width = 600;
    options.Height = 600;
    options.Caption = Lang(1346, "환경설정");
    return options;
}

// The order matters: ConnectActions and ShowValues look controls up in FControls, so the pages
// must be built first, and ApplyEnabledStates judges by the values just shown. FVisibility is
// computed once from context, so a permission that changes while the window is open shows up at
// the next opening.
TFrmSetting::TFrmSetting(QWidget* owner, const TSettingContext& context)
    : TFrmBase(SettingOptions(), owner),
      FContext(context),
      FVisibility(SettingVisibility(context)) {
    setObjectName(QStringLiteral("FrmSetting"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Options().Width, Options().Height);
    auto* layout = new QVBoxLayout(PanelBase());
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildTabBar());
    FPages = new QStackedWidget(PanelBase());
    for (const TSettingPage& page : SettingPages())
        FPages->addWidget(BuildPage(page));
    layout->addWidget(FPages, 1);
    layout->addWidget(BuildBottomBar());
    ConnectActions();
    // The signals are already connected, so setting CbZoom here can fire ZoomChosen. FFilling
    // makes that return at once; filling the window must not count as the user's choice.
    FFilling = true;
    ShowValues(LoadSettingValues(MyInfo, FContext));
    FFilling = false;
    ApplyVisibility();
    ApplyEnabledStates();
    SelectPage(stBasic);
    SetupFormBounds(false);
}

TFrmSetting* TFrmSetting::Current() {
    return FrmSetting;
}

TSettingContext TFrmSetting::GatherContext() {
    TSettingContext context = TSettingContext::FromMyInfo(MyInfo);
    context.AutoRun = TCommonClass::IsAutoRun(AutoRunName);
    context.DefaultBrowser = TCommonClass::GetDefaultBrowser();
    context.IEInstalled = TCommonClass::IsIEInstalled();
    context.EdgeInstalled = TCommonClass::IsEdgeInstalled();
    context.ChromeInstalled = TCommonClass::IsChromeInstalled();
    return context;
}

// While the window exists a further call raises it and ignores owner. The context is gathered on
// creation alone, so edits in progress stay as they are.
TFrmSetting* TFrmSetting::ShowSettingForm(QWidget* owner) {
    if (FrmSetting.isNull()) {
        FrmSetting = new TFrmSetting(owner, GatherContext());
        FrmSetting->ShowForm();
    } else {
        TCommonClass::BringFormToFront(FrmSetting);
    }
    return FrmSetting;
}

// The tabs are plain labels; their tag property and the event filter turn a mouse press into
// SelectPage. FTabs is filled in table order and later indexed by tag, so position and tag must
// agree.
QWidget* TFrmSetting::BuildTabBar() {
    auto* bar = new QWidget(PanelBase());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (const TSettingPage& page : SettingPages()) {
        auto* label = new QLabel(SettingText(page.Title, false), bar);
        label->setObjectName(QStringLiteral("LblTab%1").arg(int(page.Tab)));
        label->setAccessibleName(label->text());
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(32);
        label->setProperty("tag", int(page.Tab));
        label->installEventFilter(this);
        row->addWidget(label);
        FTabs << label;
    }
    return bar;
}

// A Section row opens a new block, and the rows after it go into that block until the next
// Section, so hiding the block hides its title and rows together. The first row of a page has to
// be a Section, since sectionRows is null before one.
QScrollArea* TFrmSetting::BuildPage(const TSettingPage& page) {
    auto* scroll = new QScrollArea(FPages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel events reach the viewport, not the scroll area, so the filter sits there; eventFilter
    // finds the area again as the viewport's parent.
    scroll->viewport()->installEventFilter(this);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 12);
    QWidget* section = nullptr;
    QVBoxLayout* sectionRows = nullptr;
    for (const TSettingRow& row : page.Rows) {
        if (row.Kind == TSettingRowKind::Section) {
            section = new QWidget(content);
            section->setObjectName(QStringLiteral("Section") + QLatin1String(row.Section));
            section->setProperty("section", QLatin1String(row.Section));
            sectionRows = new QVBoxLayout(section);
            sectionRows->setContentsMargins(0, 6, 0, 6);
            auto* title =
                new QLabel(SettingText(row.Text, FContext.LoggedOn && FContext.MobileUse), section);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            sectionRows->addWidget(title);
            column->addWidget(section);
            FSections << section;
            continue;
        }
        sectionRows->addWidget(BuildRow(row, section));
    }
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Returns a holder with the caption and the control in it. ApplyVisibility hides single rows
// through the control's parentWidget, so the control has to stay a direct child of the holder.
QWidget* TFrmSetting::BuildRow(const TSettingRow& row, QWidget* parent) {
    const QString name = QLatin1String(row.Control);
    const QString text = SettingText(row.Text, FContext.LoggedOn && FContext.MobileUse);
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("Row") + name);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(10, 0, 0, 0);
    QWidget* control = nullptr;
    switch (row.Kind) {
        case TSettingRowKind::Label: {
            auto* label = new QLabel(text, holder);
            label->setObjectName(name);
            label->setWordWrap(true);
            line->addWidget(label);
            // A note without text takes no room.
            holder->setVisible(!text.isEmpty());
            break;
        }
        case TSettingRowKind::Check: {
            if (name == u"ChkFavoriteLogonMobile")
                line->addWidget(new QLabel(QStringLiteral("-"), holder));
            control = new QCheckBox(text, holder);
            line->addWidget(control);
            line->addStretch(1);
            break;
        }
        case TSettingRowKind::Combo: {
            if (!text.isEmpty())
                line->addWidget(new QLabel(text, holder));
            auto* combo = new QComboBox(holder);
            // The first item moves the index from -1 to 0; as ConnectActions has not run yet, no
            // slot hears of it.
            combo->addItems(SettingComboItems(name, FContext));
            combo->setAccessibleName(text.isEmpty() ? name : text);
            control = combo;
            line->addWidget(control);
            line->addStretch(1);
            break;
        }
        case TSettingRowKind::Edit: {
            line->addWidget(new QLabel(text, holder));
            auto* edit = new QLineEdit(holder);
            if (name == u"EdtProxyPassword")
                edit->setEchoMode(QLineEdit::Password);
            control = edit;
            line->addWidget(control, 1);
            break;
        }
        case TSettingRowKind::Folder: {
            auto* edit = new QLineEdit(holder);
            edit->setReadOnly(true);
            edit->setAccessibleName(Lang(1440, "받은 파일 폴더"));
            control = edit;
            line->addWidget(control, 1);
            auto* change = new QPushButton(text, holder);
            change->setObjectName(QStringLiteral("BtnReceivedFolder"));
            connect(change, &QPushButton::clicked, this, &TFrmSetting::ChooseFolder);
            // Registered by hand, because the code after the switch registers one control per row,
            // which here is the edit. The button gets no entry in FControlTexts.
            FControls.insert(change->objectName(), change);
            line->addWidget(change);
            break;
        }
        case TSettingRowKind::Button:
            control = new QPushButton(text, holder);
            line->addWidget(control);
            line->addStretch(1);
            break;
        case TSettingRowKind::Section:
            break;
    }
    // Labels and sections leave control null, so Control cannot find them by name. Names must be
    // unique across the tabs, as a second insert would replace the first. CbNotifyType has an
    // empty caption, so failure reports use text 1468 for it.
    if (control != nullptr) {
        control->setObjectName(name);
        FControls.insert(name, control);
        FControlTexts.insert(name, text.isEmpty() ? Lang(1468, "알림창 표시") : text);
    }
    return holder;
}

QWidget* TFrmSetting::BuildBottomBar() {
    auto* bar = new QWidget(PanelBase());
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, SchemeColor(8));
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 8, 10, 8);
    row->addStretch(1);
    auto* ok = new QPushButton(Lang(3000, "확인"), bar);
    ok->setObjectName(QStringLiteral("BtnOK"));
    auto* cancel = new QPushButton(Lang(3001, "취소"), bar);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(ok, &QPushButton::clicked, this, &TFrmSetting::BtnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFrmSetting::close);
    row->addWidget(ok);
    row->addWidget(cancel);
    return bar;
}

// Runs once, after the pages are built. If a name here has no row in the tables, the cast yields
// null and connect fails with a mere runtime warning, so rename rows in both places.
void TFrmSetting::ConnectActions() {
    for (auto it = FControls.cbegin(); it != FControls.cend(); ++it) {
        if (auto* box = qobject_cast<QCheckBox*>(it.value()))
            connect(box, &QCheckBox::toggled, this, &TFrmSetting::ApplyEnabledStates);
    }
    const auto button = [this](const char* name, void (TFrmSetting::*action)()) {
        connect(qobject_cast<QPushButton*>(Control(QLatin1String(name))), &QPushButton::clicked,
                this, action);
    };
    button("BtnCheckInternet", &TFrmSetting::CheckInternet);
    button("BtnResetWindows", &TFrmSetting::ResetWindowPositions);
    button("BtnClearLogin", &TFrmSetting::ClearLoginRecords);
    button("BtnOpenLogFolder", &TFrmSetting::OpenLogFolder);
    connect(qobject_cast<QPushButton*>(Control(QStringLiteral("BtnListDevice"))),
            &QPushButton::clicked, this, [this] { CallDevicePage(QStringLiteral("listDevice")); });
    connect(qobject_cast<QPushButton*>(Control(QStringLiteral("BtnRemoveDevice"))),
            &QPushButton::clicked, this,
            [this] { CallDevicePage(QStringLiteral("removeDevice")); });
    connect(qobject_cast<QComboBox*>(Control(QStringLiteral("CbZoom"))),
            &QComboBox::currentIndexChanged, this, &TFrmSetting::ZoomChosen);
}

void TFrmSetting::ShowValues(const TSettingValues& values) {
    for (const auto& [name, on] : values.Checks) {
        if (auto* box = qobject_cast<QCheckBox*>(Control(name)))
            box->setChecked(on);
    }
    for (const auto& [name, index] : values.Combos) {
        // An index past the end selects nothing. CbUserDbclick has two items without memo use, so
        // a value of 2 becomes -1 instead of a wrong choice.
        if (auto* combo = qobject_cast<QComboBox*>(Control(name)))
            combo->setCurrentIndex(index < combo->count() ? index : -1);
    }
    for (const auto& [name, text] : values.Texts) {
        if (auto* edit = qobject_cast<QLineEdit*>(Control(name)))
            edit->setText(text);
    }
}

// The widget's type decides which map takes its value; push buttons match none and are left out.
// Hidden controls are read too, which is how the proxy values reach SaveSettings although their
// section is not shown.
TSettingValues TFrmSetting::Values() const {
    TSettingValues values;
    for (auto it = FControls.cbegin(); it != FControls.cend(); ++it) {
        if (auto* box = qobject_cast<QCheckBox*>(it.value()))
            values.Checks[it.key()] = box->isChecked();
        else if (auto* combo = qobject_cast<QComboBox*>(it.value()))
            values.Combos[it.key()] = combo->currentIndex();
        else if (auto* edit = qobject_cast<QLineEdit*>(it.value()))
            values.Texts[it.key()] = edit->text();
    }
    return values;
}

void TFrmSetting::ApplyVisibility() {
    for (QWidget* section : FSections) {
        section->setVisible(
            SettingSectionVisible(section->property("section").toString(), FVisibility));
    }
    // A tab can be visible yet disabled. Its page is disabled along with it, so the controls take
    // no input even when SelectPage is called directly.
    for (int tag = 0; tag < SettingTabCount; ++tag) {
        FTabs[tag]->setVisible(FVisibility.TabVisible[std::size_t(tag)]);
        FTabs[tag]->setEnabled(FVisibility.TabEnabled[std::size_t(tag)]);
        FPages->widget(tag)->setEnabled(FVisibility.TabEnabled[std::size_t(tag)]);
    }
    Control(QStringLiteral("ChkFavoriteLogonMobile"))
        ->parentWidget()
        ->setVisible(FVisibility.MobileFavorite);
    // Index i becomes a two-digit name counted from 1: 0 gives ChkAlarmEx01 and 8 gives
    // ChkAlarmEx09. Alarm must not have more entries than kWork has check rows, or parentWidget is
    // called on null.
    for (std::size_t i = 0; i < FVisibility.Alarm.size(); ++i) {
        Control(QStringLiteral("ChkAlarmEx%1").arg(i + 1, 2, 10, QLatin1Char('0')))
            ->parentWidget()
            ->setVisible(FVisibility.Alarm[i]);
    }
}

// Judges the registered controls against one snapshot of the values. setEnabled does not toggle a
// check box, so this slot does not set itself off again.
void TFrmSetting::ApplyEnabledStates() {
    const TSettingValues values = Values();
    for (auto it = FControls.cbegin(); it != FControls.cend(); ++it)
        it.value()->setEnabled(SettingControlEnabled(it.key(), values));
}

int TFrmSetting::CurrentPage() const {
    return FPages->currentIndex();
}

// Tags outside 0 to SettingTabCount - 1 are ignored; disabled tabs are turned away in eventFilter,
// not here.
void TFrmSetting::SelectPage(int tag) {
    if (tag < 0 || tag >= SettingTabCount)
        return;
    for (QLabel* label : FTabs) {
        const bool chosen = label->property("tag").toInt() == tag;
        const QColor back = chosen ? SchemeColor(5) : TabColor;
        const QColor fore = chosen ? SchemeColor(6) : QColor(Qt::black);
        label->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; }").arg(back.name(), fore.name()));
    }
    FPages->setCurrentIndex(tag);
}

bool TFrmSetting::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label != nullptr && FTabs.contains(label)) {
            if (label->isEnabled())
                SelectPage(label->property("tag").toInt());
            return true;
        }
    }
    if (event->type() == QEvent::Wheel) {
        // One line a notch, the line grown with the zoom; down for a negative delta.
        auto* scroll = qobject_cast<QScrollArea*>(watched->parent());
        if (scroll != nullptr) {
            QScrollBar* bar = scroll->verticalScrollBar();
            // A delta of -240 is -2 notches; with a font height of 16 and ZoomLevel 125 a line is
            // 20, so the bar moves down by 40. setValue clamps at both ends, and returning true
            // keeps the area from scrolling a second time.
            const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
            const int line = fontMetrics().height() * MyInfo.ZoomLevel / 100;
            bar->setValue(bar->value() - notches * line);
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

int TFrmSetting::Box(const QString& text, unsigned buttons) const {
    return TCommonClass::ShowMessageBox(text, Lang(1000, "제플로 메신저"),
                                        buttons | MB_TOPMOST | MB_ICONINFORMATION);
}

// The login state is read at the click, while FContext still dates from the opening. The hotkeys
// are set again after the save, since their boxes may have changed. Settings that failed to save
// are named in a box, and the window closes all the same.
void TFrmSetting::BtnOKClick() {
    const TSettingSaveResult result =
        SaveSettings(Values(), FContext, MyInfo.LoginState == lsLoggedOn,
                     QCoreApplication::applicationFilePath());
    if (Main)
        Main->SetHotkey(false);
    if (!result.Failed.isEmpty())
        ReportUnsaved(result.Failed);
    close();
}

// The list holds object names, which FControlTexts turns into captions: ChkHideForm is reported as
// "실행시 창 숨기기" in the default wording. A name without an entry is printed as it is.
void TFrmSetting::ReportUnsaved(const QStringList& controls) {
    QString text = QStringLiteral("다음 설정을 저장하지 못했습니다.");
    for (const QString& control : controls)
        text += QStringLiteral("\r\n- ") + FControlTexts.value(control, control);
    Box(text, MB_OK);
}

void ShowSettingForm() {
    TFrmSetting::ShowSettingForm(Main ? static_cast<QWidget*>(Main->Form()) : nullptr);
}
