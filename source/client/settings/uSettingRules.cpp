/*
 * Converts between TMyInfo and a widget-free picture of the settings window, in both directions,
 * and works out what that window shows and enables. Two constant tables pair control names with
 * TMyInfo members; loading and storing both walk them, so the two directions stay in step. Loading
 * turns stored numbers into combo selections, and storing turns selections back into numbers and
 * reports whether the per-user values were taken. Both calls need the same TSettingContext,
 * because it decides the length of the double-click list and the order of the browser list, and so
 * what a selection means.
 */
#include "uSettingRules.h"

#include <algorithm>

namespace {

// A combo selection is a position in one of these lists, so the item texts must keep the same
// order. Position and value can differ: in kIdleMinutes 10 is at position 10, but 20 is at 11.
constexpr int kNoticeDurations[] = {0, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kIdleMinutes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60};
constexpr int kZoomLevels[] = {100, 110, 125, 150};
// Must be a member of kNoticeDurations, otherwise the value written as a fallback would again show
// no selection at the next load.
constexpr int kDefaultNoticeDuration = 5;

using S = TSettingScope;

// The scope decides whether StoreSettingValues may touch the field without a logged-on user, and
// the last column is the value name under which the setting is read back after saving. ChkAutoRun
// has no row because its state comes from TSettingContext, not from a TMyInfo member.
const TCheckBinding kChecks[] = {
    {"ChkHideForm", &TMyInfo::HideForm, S::Common, "HideForm"},
    {"ChkTerminateOnClose", &TMyInfo::TerminateOnCloseButton, S::Common, "TerminateOnCloseButton"},
    {"ChkDirectDownload", &TMyInfo::IsDirectFileDownload, S::Common, "IsDirectFileDownload"},
    {"ChkOpenFolderAfterDownload", &TMyInfo::IsOpenFolderAfterDownload, S::Common,
     "IsOpenFolderAfterDownload"},
    {"ChkUseProxy", &TMyInfo::UseProxyServer, S::Common, "UseProxyServer"},
    {"ChkHotkeyOpen", &TMyInfo::HK_AppOpen, S::Common, "HK_AppOpen"},
    {"ChkHotkeyLock", &TMyInfo::HK_AppLock, S::Common, "HK_AppLock"},
    {"ChkUseNotify", &TMyInfo::UseNotify, S::User, "UseNotify"},
    {"ChkFavoriteLogon", &TMyInfo::UseNotifyFavoriteLogon, S::User, "UseNotifyFavoriteLogon"},
    {"ChkFavoriteLogonMobile", &TMyInfo::UseNotifyFavoriteLogonMobile, S::User,
     "UseNotifyFavoriteLogonMobile"},
    {"ChkMyDeptLogon", &TMyInfo::UseNotifyMyDeptLogon, S::User, "UseNotifyMyDeptLogon"},
    {"ChkTalkNewMessage", &TMyInfo::UseNotifyTalkNewMessage, S::User, "UseNotifyTalkNewMessage"},
    {"ChkTalkPreview", &TMyInfo::IsTalkContentPreview, S::User, "IsTalkContentPreview"},
    {"ChkNoteReceived", &TMyInfo::UseNotifyNoteReceived, S::User, "UseNotifyNoteReceived"},
    {"ChkNotePreview", &TMyInfo::IsNoteContentPreview, S::User, "IsNoteContentPreview"},
    {"ChkNoteViewOK", &TMyInfo::UseNotifyNoteViewOK, S::User, "UseNotifyNoteViewOK"},
    {"ChkMemoReceived", &TMyInfo::UseNotifyMemoReceived, S::User, "UseNotifyMemoReceived"},
    {"ChkMemoPreview", &TMyInfo::IsMemoContentPreview, S::User, "IsMemoContentPreview"},
    {"ChkMemoReply", &TMyInfo::UseNotifyMemoReply, S::User, "UseNotifyMemoReply"},
    {"ChkAlarmEx01", &TMyInfo::UseNotifyAlarmEx01, S::User, "UseNotifyAlarmEx01"},
    {"ChkAlarmEx02", &TMyInfo::UseNotifyAlarmEx02, S::User, "UseNotifyAlarmEx02"},
    {"ChkAlarmEx03", &TMyInfo::UseNotifyAlarmEx03, S::User, "UseNotifyAlarmEx03"},
    {"ChkAlarmEx04", &TMyInfo::UseNotifyAlarmEx04, S::User, "UseNotifyAlarmEx04"},
    {"ChkAlarmEx05", &TMyInfo::UseNotifyAlarmEx05, S::User, "UseNotifyAlarmEx05"},
    {"ChkAlarmEx06", &TMyInfo::UseNotifyAlarmEx06, S::User, "UseNotifyAlarmEx06"},
    {"ChkAlarmEx07", &TMyInfo::UseNotifyAlarmEx07, S::User, "UseNotifyAlarmEx07"},
    {"ChkAlarmEx08", &TMyInfo::UseNotifyAlarmEx08, S::User, "UseNotifyAlarmEx08"},
    {"ChkAlarmEx09", &TMyInfo::UseNotifyAlarmEx09, S::User, "UseNotifyAlarmEx09"},
};

// With an empty value list the selection itself is the stored number and the count limits it; with
// a list the count is unused and stays 0. The last column handles numbers that don't fit: a
// NotifyType of 7 shows entry 2, while a ZoomLevel of 130 shows no selection.
const TComboBinding kCombos[] = {
    {"CbUserDbclick", &TMyInfo::UserDbclickAction, S::Common, "UserDbclickAction", {}, 3, 0},
    {"CbProxyType", &TMyInfo::ProxyServerType, S::Common, "ProxyServerType", {}, 3, 0},
    {"CbZoom", &TMyInfo::ZoomLevel, S::Common, "ZoomLevel", kZoomLevels, 0, -1},
    {"CbNotifyType", &TMyInfo::NotifyType, S::User, "NotifyType", {}, 3, 2},
    {"CbNotifyPopupTime", &TMyInfo::NotifyPopupTime, S::User, "NotifyPopupTime", kNoticeDurations,
     0, -1},
    {"CbAwayIdle", &TMyInfo::NotifyMobileIdleTime, S::User, "NotifyMobileIdleTime", kIdleMinutes, 0,
     0},
    {"CbLockIdle", &TMyInfo::AutoLockIdleTime, S::User, "AutoLockIdleTime", kIdleMinutes, 0, 0},
    {"CbTalkView", &TMyInfo::TalkViewPopup, S::User, "TalkViewPopup", {}, 3, 1},
    {"CbNoteView", &TMyInfo::NoteViewPopup, S::User, "NoteViewPopup", {}, 3, 1},
    {"CbMemoView", &TMyInfo::MemoViewPopup, S::User, "MemoViewPopup", {}, 3, 1},
};

// The controls that follow "UseNotify", and each preview box with the box it follows.
const char* const kNotifyControls[] = {
    "CbNotifyType",    "CbNotifyPopupTime", "ChkFavoriteLogon", "ChkFavoriteLogonMobile",
    "ChkMyDeptLogon",  "ChkTalkNewMessage", "ChkNoteReceived",  "ChkNoteViewOK",
    "ChkMemoReceived", "ChkMemoReply",      "ChkAlarmEx01",     "ChkAlarmEx02",
    "ChkAlarmEx03",    "ChkAlarmEx04",      "ChkAlarmEx05",     "ChkAlarmEx06",
    "ChkAlarmEx07",    "ChkAlarmEx08",      "ChkAlarmEx09",
};
// The second name of each pair must also be in kNotifyControls. SettingControlEnabled asks about
// that box in turn, and an unlisted one would count as enabled even with ChkUseNotify off.
const std::pair<const char*, const char*> kPreviews[] = {
    {"ChkTalkPreview", "ChkTalkNewMessage"},
    {"ChkNotePreview", "ChkNoteReceived"},
    {"ChkMemoPreview", "ChkMemoReceived"},
};

// The variant holds a member pointer to either a qint32 or a quint8; visiting it lets both be read
// as int.
int ReadNumber(const TMyInfo& my, const TComboBinding& binding) {
    return std::visit([&](auto field) { return int(my.*field); }, binding.Field);
}

void WriteNumber(TMyInfo& my, const TComboBinding& binding, int value) {
    std::visit(
        [&](auto field) {
            // Dereferencing the member pointer gives a reference type, so the reference is
            // stripped to cast to the field's own type. The numbers in the lists above go up to
            // 150 and therefore fit a quint8 too.
            my.*field = static_cast<std::remove_reference_t<decltype(my.*field)>>(value);
        },
        binding.Field);
}

int IndexOf(std::span<const int> values, int value) {
    const auto at = std::find(values.begin(), values.end(), value);
    return at == values.end() ? -1 : int(at - values.begin());
}

// The double-click list is the one whose length depends on the user's permissions, so its count
// comes from visibility and the count in kCombos is not used for it.
int EntryCount(const TComboBinding& binding, const TSettingVisibility& visibility) {
    if (QLatin1String(binding.Control) == QLatin1String("CbUserDbclick"))
        return visibility.UserDbclickCount;
    return binding.Values.empty() ? binding.Count : int(binding.Values.size());
}

// The selection that shows number: its place in the list, else the binding's choice.
int SelectionOf(const TComboBinding& binding, int number, int count) {
    // For example, 125 in kZoomLevels gives selection 2. In an index list a number must lie in 0
    // to count - 1: a UserDbclickAction of 2 with only two entries gives -1 here and then falls
    // back to entry 0.
    const int index = binding.Values.empty() ? (number >= 0 && number < count ? number : -1)
                                             : IndexOf(binding.Values, number);
    return index >= 0 ? index : binding.WhenAbsent;
}

// The number a selection stands for; std::nullopt for no selection.
std::optional<int> NumberOf(const TComboBinding& binding, int selection, int count) {
    // The range check comes before the list access, so neither -1 nor a selection past the end
    // reaches binding.Values. In kIdleMinutes selection 11 gives 20.
    if (selection < 0 || selection >= count)
        return std::nullopt;
    return binding.Values.empty() ? selection : binding.Values[std::size_t(selection)];
}

bool IsAlarm(const QString& control) {
    return control.startsWith(QLatin1String("ChkAlarmEx"));
}

// Relies on the two-digit ending of the control name, which counts from 01: "ChkAlarmEx03" gives
// 2. Names without such an ending give -1, so callers check IsAlarm first.
int AlarmIndex(const QString& control) {
    return control.right(2).toInt() - 1;
}

}  // namespace

TSettingContext TSettingContext::FromMyInfo(const TMyInfo& my) {
    // Only an exact capital "Y" grants a permission; an empty or different text counts as no.
    const auto yes = [](const QString& flag) { return flag == QLatin1String("Y"); };
    TSettingContext context;
    context.LoggedOn = my.LoginState == lsLoggedOn;
    context.MobileUse = yes(my.GpsMobileUse);
    context.MemoUse = yes(my.GpsMemoUse);
    // The order fixes which alarm each AlarmUse element stands for, and it must agree with
    // AlarmIndex. The array also needs as many entries as AlarmUse, whose size bounds the loop
    // below.
    const QString* alarms[] = {&my.GpsAlarmEx01Use, &my.GpsAlarmEx02Use, &my.GpsAlarmEx03Use,
                               &my.GpsAlarmEx04Use, &my.GpsAlarmEx05Use, &my.GpsAlarmEx06Use,
                               &my.GpsAlarmEx07Use, &my.GpsAlarmEx08Use, &my.GpsAlarmEx09Use};
    for (std::size_t i = 0; i < context.AlarmUse.size(); ++i)
        context.AlarmUse[i] = yes(*alarms[i]);
    context.AuthPc = yes(my.AuthPcYN);
    context.AuthMobile = yes(my.AuthMobileYN);
    return context;
}

// A name that was never filled in reads as unticked here, as -1 in Combo and as a null string in
// Text. StoreSettingValues therefore clears the setting of an absent check box, whereas an absent
// combo box normally leaves its number alone.
bool TSettingValues::Check(const QString& name) const {
    const auto at = Checks.find(name);
    return at != Checks.end() && at->second;
}

int TSettingValues::Combo(const QString& name) const {
    const auto at = Combos.find(name);
    return at == Combos.end() ? -1 : at->second;
}

QString TSettingValues::Text(const QString& name) const {
    const auto at = Texts.find(name);
    return at == Texts.end() ? QString() : at->second;
}

std::span<const TCheckBinding> SettingCheckBindings() {
    return kChecks;
}

std::span<const TComboBinding> SettingComboBindings() {
    return kCombos;
}

// The pointer refers to the constant table, so it stays valid and must not be deleted. Controls
// handled outside the tables, such as ChkAutoRun, give nullptr.
const TCheckBinding* FindCheckBinding(const QString& control) {
    for (const auto& binding : kChecks) {
        if (control == QLatin1String(binding.Control))
            return &binding;
    }
    return nullptr;
}

const TComboBinding* FindComboBinding(const QString& control) {
    for (const auto& binding : kCombos) {
        if (control == QLatin1String(binding.Control))
            return &binding;
    }
    return nullptr;
}

std::span<const int> NoticeDurations() {
    return kNoticeDurations;
}

std::span<const int> IdleMinutes() {
    return kIdleMinutes;
}

std::span<const int> ZoomLevels() {
    return kZoomLevels;
}

// Entry 0 stands for the system's default browser and carries an empty value; its text is
// defaultText with the browser's name in brackets when that is known. With Edge and Chrome
// installed and Chrome the default, the list is default (Chrome), Microsoft Edge, Chrome. The
// positions depend on the installed flags, so a selection is meaningful only with the context that
// built the list.
std::vector<TBrowserEntry> BrowserEntries(const TSettingContext& context,
                                          const QString& defaultText) {
    const QString& name = context.DefaultBrowser;
    QString first = defaultText;
    if (name == QLatin1String("IE") && context.IEInstalled) {
        first += QStringLiteral(" (Internet Explorer)");
    } else if (name == QLatin1String("Edge") && context.EdgeInstalled) {
        first += QStringLiteral(" (Microsoft Edge)");
    } else if (name == QLatin1String("Chrome") && context.ChromeInstalled) {
        first += QStringLiteral(" (Chrome)");
    } else if (!name.isEmpty() && name != QLatin1String("IE")) {
        // "IE" names no browser here: an unknown default handler stays unnamed.
        first += QStringLiteral(" (") + name + u')';
    }
    std::vector<TBrowserEntry> entries{{first, QString()}};
    if (context.IEInstalled)
        entries.push_back({QStringLiteral("Internet Explorer"), QStringLiteral("IE")});
    if (context.EdgeInstalled)
        entries.push_back({QStringLiteral("Microsoft Edge"), QStringLiteral("Edge")});
    if (context.ChromeInstalled)
        entries.push_back({QStringLiteral("Chrome"), QStringLiteral("Chrome")});
    return entries;
}

// A stored browser that equals the default one selects entry 0, not its own entry, so the next
// save stores the empty value and the choice follows the default from then on. A stored browser
// that is no longer in the list also falls back to entry 0.
int SelectedBrowser(const std::vector<TBrowserEntry>& entries, const QString& openBrowser,
                    const QString& defaultBrowser) {
    if (openBrowser.isEmpty() || openBrowser == defaultBrowser)
        return 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].Value == openBrowser)
            return int(i);
    }
    return 0;
}

TSettingVisibility SettingVisibility(const TSettingContext& context) {
    TSettingVisibility v;
    const bool on = context.LoggedOn;
    const bool anyAlarm =
        std::any_of(context.AlarmUse.begin(), context.AlarmUse.end(), [](bool y) { return y; });
    // Both arrays are indexed by TSettingTab, so their order must follow the enum. The memo tab
    // depends on MemoUse and the work tab on at least one permitted alarm.
    v.TabVisible = {true, true, true, true, context.MemoUse, anyAlarm, true, true};
    // Without a log-on the notification, talk, note and memo tabs are disabled, not hidden. The
    // work tab stays enabled, but its check boxes are hidden by the loop below.
    v.TabEnabled = {true, on, on, on, on, true, true, true};
    v.DeviceList = on && (context.AuthPc || context.AuthMobile);
    v.RemoveAuth = on && context.AuthPc;
    v.MobileFavorite = on && context.MobileUse;
    v.IdleSections = on;
    for (std::size_t i = 0; i < v.Alarm.size(); ++i)
        v.Alarm[i] = on && anyAlarm && context.AlarmUse[i];
    // Without memo permission the third double-click entry is dropped; SelectionOf and NumberOf
    // receive this count and treat selection 2 as out of range.
    v.UserDbclickCount = context.MemoUse ? 3 : 2;
    return v;
}

// ChkUseNotify acts as the master switch for the controls in kNotifyControls. The answer depends
// only on the values passed in, so it has to be asked again after one of these boxes changes.
bool SettingControlEnabled(const QString& control, const TSettingValues& values) {
    const bool notify = values.Check(QStringLiteral("ChkUseNotify"));
    for (const char* name : kNotifyControls) {
        if (control == QLatin1String(name))
            return notify;
    }
    for (const auto& [preview, follows] : kPreviews) {
        if (control == QLatin1String(preview)) {
            const QString box = QLatin1String(follows);
            // A preview box needs both the master switch and its own box. The call goes just one
            // level deep, because the followed boxes are in kNotifyControls: with ChkUseNotify on
            // and ChkNoteReceived off, ChkNotePreview is disabled.
            return SettingControlEnabled(box, values) && values.Check(box);
        }
    }
    return true;
}

TSettingValues LoadSettingValues(const TMyInfo& my, const TSettingContext& context) {
    const TSettingVisibility visibility = SettingVisibility(context);
    TSettingValues values;
    for (const auto& binding : kChecks)
        values.Checks[QLatin1String(binding.Control)] = my.*binding.Field;
    for (const auto& binding : kCombos) {
        // A stored number without an entry is already replaced by its fallback selection here. A
        // NotifyMobileIdleTime of 15, for instance, shows entry 0, which storing writes back as 0.
        values.Combos[QLatin1String(binding.Control)] =
            SelectionOf(binding, ReadNumber(my, binding), EntryCount(binding, visibility));
    }
    values.Checks[QStringLiteral("ChkAutoRun")] = context.AutoRun;
    // Has to come after the loop, which has just put in the selection for the stored action.
    if (!context.LoggedOn)
        values.Combos[QStringLiteral("CbUserDbclick")] = 0;
    values.Texts[QStringLiteral("EdtReceivedFolder")] = my.ReceivedFileFolder;
    values.Texts[QStringLiteral("EdtProxyHost")] = my.ProxyServerHost;
    values.Texts[QStringLiteral("EdtProxyPort")] = QString::number(my.ProxyServerPort);
    values.Texts[QStringLiteral("EdtProxyUser")] = my.ProxyServerUser;
    values.Texts[QStringLiteral("EdtProxyPassword")] = my.ProxyServerPassword;
    // Only the values matter for finding the selection, so the default text can be left empty.
    const auto browsers = BrowserEntries(context, {});
    values.Combos[QStringLiteral("CbBrowser")] =
        SelectedBrowser(browsers, my.OpenBrowser, context.DefaultBrowser);
    return values;
}

// Writes into my field by field and leaves persisting to the caller. SettingControlEnabled is not
// consulted: a disabled box still stores its tick, so switching notifications off keeps the
// individual choices.
TSettingSave StoreSettingValues(const TSettingValues& values, const TSettingContext& context,
                                bool loggedOnNow, TMyInfo& my) {
    const TSettingVisibility visibility = SettingVisibility(context);
    TSettingSave save;
    save.AutoRun = values.Check(QStringLiteral("ChkAutoRun"));
    save.UserValues = loggedOnNow && context.LoggedOn;
    for (const auto& binding : kChecks) {
        const QString control = QLatin1String(binding.Control);
        if (binding.Scope == TSettingScope::User && !save.UserValues)
            continue;
        // An alarm box that isn't shown is stored as false, whatever values holds. The test order
        // matters too: for a name like "ChkHideForm" AlarmIndex would give -1 and index far
        // outside the array.
        const bool shown = !IsAlarm(control) || visibility.Alarm[std::size_t(AlarmIndex(control))];
        my.*binding.Field = shown && values.Check(control);
    }
    for (const auto& binding : kCombos) {
        const QString control = QLatin1String(binding.Control);
        if ((binding.Scope == TSettingScope::User && !save.UserValues) ||
            control == QLatin1String("CbZoom"))
            continue;
        // No number means no valid selection, and the field then keeps its value, apart from the
        // popup time. A stored popup time of 2 is not in the list, opens without a selection and
        // becomes 5 here; a stored 7 would be kept.
        const auto number =
            NumberOf(binding, values.Combo(control), EntryCount(binding, visibility));
        if (number) {
            WriteNumber(my, binding, *number);
        } else if (control == QLatin1String("CbNotifyPopupTime") &&
                   IndexOf(kNoticeDurations, ReadNumber(my, binding)) < 0) {
            // No selection keeps the stored duration, unless that one is not a valid one.
            WriteNumber(my, binding, kDefaultNoticeDuration);
        }
    }
    if (save.UserValues)
        my.IsIdleForMobileNotify = false;
    my.ReceivedFileFolder = values.Text(QStringLiteral("EdtReceivedFolder"));
    my.ProxyServerHost = values.Text(QStringLiteral("EdtProxyHost")).trimmed();
    bool number = false;
    const int port = values.Text(QStringLiteral("EdtProxyPort")).trimmed().toInt(&number);
    // Text that isn't a whole number, including an empty field, gives port 80; " 8080 " is trimmed
    // first and gives 8080.
    my.ProxyServerPort = number ? port : 80;
    my.ProxyServerUser = values.Text(QStringLiteral("EdtProxyUser")).trimmed();
    my.ProxyServerPassword = values.Text(QStringLiteral("EdtProxyPassword")).trimmed();
    // Rebuilding the list from the same context gives the order the selection was made in. A
    // missing or out-of-range selection stores the empty value, the same as choosing the default
    // browser.
    const auto browsers = BrowserEntries(context, {});
    const int browser = values.Combo(QStringLiteral("CbBrowser"));
    my.OpenBrowser = browser >= 0 && browser < int(browsers.size())
                         ? browsers[std::size_t(browser)].Value
                         : QString();
    return save;
}
