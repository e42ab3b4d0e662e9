#pragma once
// What each page of the settings window shows, as data: sections of rows, each row a control
// with its text (language id and built-in default), and the items of every combo box.

#include "uSettingRules.h"

#include <QStringList>

#include <span>

enum class TSettingRowKind {
    Section,  // a section's bold title; starts a new section
    Label,    // a line of explanation
    Check,
    Combo,   // a label (the row's text) and a combo box
    Edit,    // a label (the row's text) and a line edit
    Folder,  // a read-only folder text and its "변경" button
    Button,
};

// A text of the language table with its built-in default; where Alt is given, the first text
// is for a logged-on user whose company uses the mobile version, Alt for everyone else (an Alt
// without an id is a fixed text).
struct TSettingText {
    int Id = 0;
    const char* Default = "";
    int AltId = 0;
    const char* AltDefault = nullptr;
};

struct TSettingRow {
    TSettingRowKind Kind;
    const char* Control;  // object name; empty for titles and unnamed labels
    TSettingText Text;
    const char* Section = nullptr;  // on Section rows: the section's name
};

struct TSettingPage {
    TSettingTab Tab;
    TSettingText Title;
    std::span<const TSettingRow> Rows;
};

std::span<const TSettingPage> SettingPages();

// The language text of t for the user's state.
QString SettingText(const TSettingText& t, bool mobileTexts);
// The entries of a combo box, in the order of its value list.
QStringList SettingComboItems(const QString& control, const TSettingContext& context);
// Whether a section is shown; sections of settings this build keeps but never shows say false.
bool SettingSectionVisible(const QString& section, const TSettingVisibility& visibility);
