#pragma once
// The settings window's rules, without widgets: which control holds which setting, the value
// lists behind the combo boxes, what is shown and enabled for the user's state and permissions,
// and how the controls are filled from MyInfo and written back by "확인".

#include "uProductInfo.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

// Where a setting lives: the common values of "User" or the logged-on user's own key.
enum class TSettingScope { Common, User };

// What the window needs to know besides MyInfo, gathered when it opens.
struct TSettingContext {
    bool LoggedOn = false;
    bool MobileUse = false;  // GpsMobileUse
    bool MemoUse = false;    // GpsMemoUse
    std::array<bool, 9> AlarmUse{};
    bool AuthPc = false, AuthMobile = false;
    bool AutoRun = false;    // the program starts with the session
    QString DefaultBrowser;  // TCommonClass::GetDefaultBrowser
    bool IEInstalled = false, EdgeInstalled = false, ChromeInstalled = false;

    // The state and permissions of MyInfo; the machine's part is left to the caller.
    static TSettingContext FromMyInfo(const TMyInfo& my);
};

// The controls' contents, by control name: check boxes, combo selections (-1: none) and texts.
struct TSettingValues {
    std::map<QString, bool> Checks;
    std::map<QString, int> Combos;
    std::map<QString, QString> Texts;

    bool Check(const QString& name) const;
    int Combo(const QString& name) const;
    QString Text(const QString& name) const;
};

// A check box and the Boolean it holds.
struct TCheckBinding {
    const char* Control;
    bool TMyInfo::*Field;
    TSettingScope Scope;
    const char* HiveValue;
};

// A combo box and the number it holds. Values empty: the selection is the number itself.
struct TComboBinding {
    const char* Control;
    std::variant<qint32 TMyInfo::*, quint8 TMyInfo::*> Field;
    TSettingScope Scope;
    const char* HiveValue;
    std::span<const int> Values;
    int Count;       // entries of an index list
    int WhenAbsent;  // selection for a stored number not in the list (-1: none)
};

std::span<const TCheckBinding> SettingCheckBindings();
std::span<const TComboBinding> SettingComboBindings();
// The binding of a control, nullptr when it has none of that kind.
const TCheckBinding* FindCheckBinding(const QString& control);
const TComboBinding* FindComboBinding(const QString& control);

// Value lists of the combo boxes (shown text and stored value in parallel).
std::span<const int> NoticeDurations();  // seconds; 0 = "계속"
std::span<const int> IdleMinutes();      // 0 = off
std::span<const int> ZoomLevels();       // percent

// The browser list: the default browser first (value ""), then the installed ones.
struct TBrowserEntry {
    QString Text;
    QString Value;
};
std::vector<TBrowserEntry> BrowserEntries(const TSettingContext& context,
                                          const QString& defaultText);
int SelectedBrowser(const std::vector<TBrowserEntry>& entries, const QString& openBrowser,
                    const QString& defaultBrowser);

// Tabs, by tag.
enum TSettingTab { stBasic, stNotify, stTalk, stNote, stMemo, stWork, stConnection, stOther };
constexpr int SettingTabCount = 8;

struct TSettingVisibility {
    std::array<bool, SettingTabCount> TabVisible{};
    std::array<bool, SettingTabCount> TabEnabled{};
    bool DeviceList = false;      // the device-list section
    bool RemoveAuth = false;      // the remove-authorisation section
    bool MobileFavorite = false;  // the mobile log-on notification
    bool IdleSections = false;    // auto-away and auto-lock
    std::array<bool, 9> Alarm{};  // the work page's check boxes
    int UserDbclickCount = 2;     // entries of the double-click list
};
TSettingVisibility SettingVisibility(const TSettingContext& context);
// Whether a control may be changed now, by the notification rules (others always may).
bool SettingControlEnabled(const QString& control, const TSettingValues& values);

// The controls as they open for my and context.
TSettingValues LoadSettingValues(const TMyInfo& my, const TSettingContext& context);

// "확인": the controls written into my. Per-user values only when the user is logged on now and
// was when the window was filled (otherwise the controls never held the user's values). The
// zoom is not among them: choosing it asks for the restart at once.
struct TSettingSave {
    bool AutoRun = false;
    bool UserValues = false;  // the per-user values were taken
};
TSettingSave StoreSettingValues(const TSettingValues& values, const TSettingContext& context,
                                bool loggedOnNow, TMyInfo& my);
