#pragma once
// The colour and print dialogs of the client: each belongs to the window that opens it and is
// centred on that window instead of on the screen.

#include <QColor>
#include <QPointer>
#include <QPrinter>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

// Where a dialog of dialogSize goes over owner: centred, never at a negative position.
QPoint CenteredDialogPos(const QRect& owner, QSize dialogSize);

// The 16 custom colours as "ColorA=rrggbb" .. "ColorP=rrggbb"; a missing or bad entry is -1.
std::array<int, 16> CustomColorsFromList(const QStringList& list);
QStringList CustomColorsToList(const std::array<int, 16>& colors);

class TMyCommonDialog {
public:
    explicit TMyCommonDialog(QWidget* owner) : FOwner(owner) {}
    virtual ~TMyCommonDialog() = default;

    std::function<void()> OnShow;
    std::function<void()> OnClose;
    int HelpContext = 0;

protected:
    // Runs dialog centred on the owner, modal as given; the active window and the focus come
    // back afterwards. True when the user confirmed.
    bool Run(QDialog& dialog, Qt::WindowModality modality);
    QWidget* Owner() const { return FOwner; }

private:
    QPointer<QWidget> FOwner;
};

enum TColorDialogOption {
    cdFullOpen = 0x2,
    cdPreventFullOpen = 0x4,
    cdShowHelp = 0x8,
    cdSolidColor = 0x80,
    cdAnyColor = 0x100,
};

class TMyColorDialog : public TMyCommonDialog {
public:
    using TMyCommonDialog::TMyCommonDialog;

    QColor Color = Qt::black;
    QStringList CustomColors;
    int Options = 0;

    // While it runs no other window of the application takes input.
    bool Execute();
};

enum TPrintDialogOption {
    poPrintToFile = 0x1,
    poPageNums = 0x2,
    poSelection = 0x4,
    poWarning = 0x8,
    poHelp = 0x10,
    poDisablePrintToFile = 0x20,
};
enum class TPrintRange { prAllPages, prSelection, prPageNums };

class TMyAnsiPrintDialog : public TMyCommonDialog {
public:
    using TMyCommonDialog::TMyCommonDialog;

    bool Collate = false;
    int Copies = 0;
    int FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
    int Options = 0;
    bool PrintToFile = false;
    TPrintRange PrintRange = TPrintRange::prAllPages;

    // The printer chosen and set up by the last confirmed run.
    QPrinter& Printer() { return FPrinter; }
    // Only the owner waits for it; the other windows stay usable.
    bool Execute();

private:
    QPrinter FPrinter;
};
