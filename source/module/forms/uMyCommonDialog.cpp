/*
 * Runs Qt's colour and print dialogs over an owner window and copies the outcome into plain
 * fields. Each Execute loads its fields into the dialog, hands it to the shared Run and reads the
 * results back only after a confirmation. Run handles placement, the show and close callbacks, and
 * the return of activation and focus. The custom colours travel as text entries, which two
 * functions turn into numbers and back.
 */
#include "uMyCommonDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QPrintDialog>
#include <QTimer>

#include <algorithm>

// An owner at 100,100 of 800x600 and a 400x300 dialog give 300,250. A dialog 1000 wide over an
// owner 800 wide at left 50 would start at -50 and is moved to 0.
QPoint CenteredDialogPos(const QRect& owner, QSize dialogSize) {
    // Integer division rounds toward zero, as the placement always has.
    const int left = owner.left() + (owner.width() - dialogSize.width()) / 2;
    const int top = owner.top() + (owner.height() - dialogSize.height()) / 2;
    return {std::max(0, left), std::max(0, top)};
}

std::array<int, 16> CustomColorsFromList(const QStringList& list) {
    std::array<int, 16> colors;
    colors.fill(-1);
    for (int i = 0; i < 16; ++i) {
        const QString key = QStringLiteral("Color") + QChar(u'A' + i) + u'=';
        for (const QString& entry : list) {
            if (entry.startsWith(key, Qt::CaseInsensitive)) {
                bool ok = false;
                const int value = entry.mid(key.size()).toInt(&ok, 16);
                // A repeated key overwrites the earlier one, so the last entry counts, even when
                // it is bad and puts the slot back to -1.
                colors[i] = ok && value >= 0 && value <= 0xffffff ? value : -1;
            }
        }
    }
    return colors;
}

QStringList CustomColorsToList(const std::array<int, 16>& colors) {
    QStringList list;
    for (int i = 0; i < 16; ++i) {
        // An unset slot is written as white, so it reads back as ffffff and no longer as -1.
        // Values are padded to six digits: 255 in the first slot becomes ColorA=0000ff.
        const int value = colors[i] < 0 ? 0xffffff : colors[i];
        list.append(QStringLiteral("Color") + QChar(u'A' + i) + u'=' +
                    QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')));
    }
    return list;
}

bool TMyCommonDialog::Run(QDialog& dialog, Qt::WindowModality modality) {
    // exec runs an event loop in which either widget may be destroyed; the QPointers then turn
    // null and the restoring steps are skipped.
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Must come before exec shows the dialog, as a new modality does not take effect on a visible
    // window.
    dialog.setWindowModality(modality);
    // Client area over client area: with the same window-manager frame on both, the frames are
    // centred too.
    if (Owner() != nullptr) {
        // The size has to be settled first, because the centring is computed from it.
        dialog.adjustSize();
        dialog.setGeometry(
            QRect(CenteredDialogPos(Owner()->geometry(), dialog.size()), dialog.size()));
    }
    // The zero timer fires once exec has its event loop running, so OnShow is called with the
    // dialog already up. With the dialog as context, the call is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, [this] {
        if (OnShow)
            OnShow();
    });
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // Called after a cancel as well as a confirmation, before activation and focus return.
    if (OnClose)
        OnClose();
    if (active)
        active->activateWindow();
    if (focus)
        focus->setFocus();
    return confirmed;
}

bool TMyColorDialog::Execute() {
    const auto custom = CustomColorsFromList(CustomColors);
    for (int i = 0; i < 16; ++i) {
        // Qt keeps the custom colours per process, not per dialog, so all 16 slots are set on each
        // run; otherwise colours from another run would show up.
        QColorDialog::setCustomColor(
            i, custom[i] < 0 ? QColor(Qt::white) : QColor::fromRgb(custom[i]));
    }
    QColorDialog dialog(Color, Owner());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (!Run(dialog, Qt::ApplicationModal)) {
        return false;
    }
    Color = dialog.selectedColor();
    std::array<int, 16> chosen;
    for (int i = 0; i < 16; ++i) {
        // rgb() carries alpha in its top byte. Left in, opaque red 0xffff0000 would become a
        // negative int, which CustomColorsToList takes for an unset slot and writes as white.
        chosen[i] = int(QColorDialog::customColor(i).rgb() & 0xffffff);
    }
    CustomColors = CustomColorsToList(chosen);
    return true;
}

bool TMyAnsiPrintDialog::Execute() {
    FPrinter.setCollateCopies(Collate);
    // Zero or less leaves the printer's own copy count as it is.
    if (Copies > 0) {
        FPrinter.setCopyCount(Copies);
    }
    FPrinter.setFromTo(FromPage, ToPage);
    QPrintDialog dialog(&FPrinter, Owner());
    dialog.setMinMax(MinPage, MaxPage);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    // The disabling flag wins: with Options 0x21 both bits are set and printing to a file is not
    // offered.
    options.setFlag(QAbstractPrintDialog::PrintToFile,
                    (Options & poPrintToFile) && !(Options & poDisablePrintToFile));
    options.setFlag(QAbstractPrintDialog::PrintPageRange, Options & poPageNums);
    options.setFlag(QAbstractPrintDialog::PrintSelection, Options & poSelection);
    options.setFlag(QAbstractPrintDialog::PrintCollateCopies, true);
    // Replaces the whole option set, so whatever was not switched on above is off.
    dialog.setOptions(options);
    dialog.setPrintRange(PrintRange == TPrintRange::prSelection  ? QAbstractPrintDialog::Selection
                         : PrintRange == TPrintRange::prPageNums ? QAbstractPrintDialog::PageRange
                                                                 : QAbstractPrintDialog::AllPages);
    if (!Run(dialog, Qt::WindowModal)) {
        return false;
    }
    Collate = FPrinter.collateCopies();
    // Taken from the printer: a file name is set only when the output goes to a file.
    PrintToFile = !FPrinter.outputFileName().isEmpty();
    switch (dialog.printRange()) {
        case QAbstractPrintDialog::Selection:
            PrintRange = TPrintRange::prSelection;
            break;
        case QAbstractPrintDialog::PageRange:
            PrintRange = TPrintRange::prPageNums;
            break;
        // Whatever is neither a selection nor a page range is reported as all pages.
        default:
            PrintRange = TPrintRange::prAllPages;
    }
    FromPage = FPrinter.fromPage();
    ToPage = FPrinter.toPage();
    Copies = FPrinter.copyCount();
    return true;
}
