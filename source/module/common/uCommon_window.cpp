// Windows, monitors, zoom and message boxes.

#include "uCommon_window.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Widget helpers for opacity, stacking, placement and zoom, and a message box driven by
// Windows-style flags. Most of the window functions accept a null widget and then do nothing or
// return an empty value. The message box decodes its flags into buttons, icon and default button,
// runs modally on the screen chosen from the active window or the cursor, and translates the
// pressed button back to an ID constant. No state is kept between calls except what is set on the
// widgets themselves.
int AlphaForLevel(int level, bool sliderScale) {
    if (level == -1) {
        return 0;
    }
    if (sliderScale) {
        return level > 200 ? 255 : std::clamp(level + 55, 0, 255);
    }
    return std::clamp(level, 0, 255);
}

}  // namespace

void TCommonClass::SetWindowAlpha(QWidget* window, int level, bool sliderScale) {
    if (window == nullptr) {
        return;
    }
    // Qt takes opacity from 0.0 to 1.0. On the slider scale level 0 still gives 55/255, level 45
    // gives 100/255, and 200 or more is opaque; -1 is fully transparent on either scale.
    window->setWindowOpacity(AlphaForLevel(level, sliderScale) / 255.0);
}

QString TCommonClass::GetEllipsisText(const QString& text, const QFontMetrics& metrics, QSize& size,
                                      int maxWidth) {
    const QString ellipsis = QStringLiteral("...");
    // The dots' width is set aside before anything is measured: with maxWidth 100 and dots 12
    // wide, text up to 88 is returned whole. When no room is left the result is empty.
    const int room = maxWidth - metrics.horizontalAdvance(ellipsis);
    QString result;
    if (!text.isEmpty() && room > 0) {
        if (metrics.horizontalAdvance(text) <= room) {
            result = text;
        } else {
            // The whole text has already failed to fit, so the search starts one character
            // shorter. It may reach 0, leaving just the dots.
            qsizetype fits = text.size() - 1;
            while (fits > 0 && metrics.horizontalAdvance(text.left(fits)) > room) {
                --fits;
            }
            result = text.left(fits) + ellipsis;
        }
    }
    // Measured from the final text; an empty result has width 0 but still the font's height.
    size = QSize(metrics.horizontalAdvance(result), metrics.height());
    return result;
}

// Raising stands in for the topmost-and-back step: switching the stay-on-top flag re-creates
// the native window on X11.
void TCommonClass::BringFormToFront(QWidget* form) {
    if (form == nullptr) {
        return;
    }
    // Restores only a minimized window, so a maximized one keeps its state.
    if (form->isMinimized()) {
        form->showNormal();
    }
    form->show();
    form->raise();
    form->activateWindow();
}

void TCommonClass::ShowFormNoActivate(QWidget* form) {
    if (form == nullptr) {
        return;
    }
    // Must be set before show(), which reads it. It stays set on the form, so later show() calls
    // do not activate it either.
    form->setAttribute(Qt::WA_ShowWithoutActivating);
    form->show();
    form->raise();
}

void TCommonClass::ShowTopmostNoActivate(QWidget* shadowWindow) {
    if (shadowWindow == nullptr) {
        return;
    }
    shadowWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    // Changing a window flag hides a visible window in Qt, so show() has to come after this.
    shadowWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    shadowWindow->show();
    shadowWindow->raise();
}

void TCommonClass::RefreshZOrder(QWidget* mainWindow) {
    if (mainWindow != nullptr && mainWindow->isVisible()) {
        mainWindow->raise();
    }
}

void TCommonClass::CenterWindowOn(QWidget* window, QWidget* other) {
    if (window == nullptr || other == nullptr) {
        return;
    }
    // Frame geometry is used for both because move() places a top-level window by its frame. With
    // the other window at x 100 and 800 wide, a window 300 wide goes to x 350; a wider one
    // overhangs equally on both sides.
    const QRect target = other->frameGeometry();
    const QRect own = window->frameGeometry();
    window->move(target.x() + (target.width() - own.width()) / 2,
                 target.y() + (target.height() - own.height()) / 2);
}

QString TCommonClass::GetWindowCaption(const QWidget* window) {
    return window != nullptr ? window->windowTitle() : QString();
}

QString TCommonClass::GetWindowClassName(const QWidget* window) {
    return window != nullptr ? QString::fromLatin1(window->metaObject()->className()).left(144)
                             : QString();
}

QRect TCommonClass::GetMonitorWorkArea(const QWidget* window) {
    // A null window means the primary monitor. The result is an empty rectangle when there is no
    // screen.
    QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

bool TCommonClass::RectContains(const QRect& outer, const QRect& inner) {
    return outer.contains(inner);
}

// The whole rectangle must lie within one screen's available area; one that straddles two monitors
// gives false.
bool TCommonClass::IsRectOnScreen(const QRect& rect) {
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
        return screen->availableGeometry().contains(rect);
    });
}

double TCommonClass::PercentToZoomLevel(int percent) {
    // One zoom level is 25 percentage points, with 100 percent at level 0: 150 becomes 2.0 and 90
    // becomes -0.4.
    return (percent - 100) / 25.0;
}

int TCommonClass::ZoomLevelToPercent(double level) {
    // Rounding, not truncation, lets a percentage come back unchanged after the division by 25.
    return static_cast<int>(std::lround(level * 25 + 100));
}

namespace {

// The buttons in their order on the box, which the default-button flags count in.
std::vector<QMessageBox::StandardButton> ButtonsOf(unsigned flags) {
    switch (flags & 0xF) {
        case MB_OKCANCEL:
            return {QMessageBox::Ok, QMessageBox::Cancel};
        case MB_ABORTRETRYIGNORE:
            return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
        case MB_YESNOCANCEL:
            return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        case MB_YESNO:
            return {QMessageBox::Yes, QMessageBox::No};
        case MB_RETRYCANCEL:
            return {QMessageBox::Retry, QMessageBox::Cancel};
        // Plain OK and unknown values both land here, so the list is never empty and callers can
        // fall back to its first button.
        default:
            return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int PressedId(int button) {
    switch (button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Abort:
            return IDABORT;
        case QMessageBox::Retry:
            return IDRETRY;
        case QMessageBox::Ignore:
            return IDIGNORE;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

// The active window's screen comes first, then the one under the cursor, then the primary. The
// result can be null when there is no screen, so the caller checks it.
QScreen* WorkingScreen(const QWidget* active) {
    if (active != nullptr && active->screen() != nullptr) {
        return active->screen();
    }
    QScreen* underCursor = QGuiApplication::screenAt(QCursor::pos());
    return underCursor != nullptr ? underCursor : QGuiApplication::primaryScreen();
}

}  // namespace

// Application-modal, centred on the monitor the user works on; the active window and focus
// come back afterwards.
int TCommonClass::ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
    // Unattended runs (tests): with NEMRIX_MESSAGE_BOX_LOG set the box is appended to that file
    // (caption, text, an empty line) instead of shown, and its default button answers.
    if (const QString boxLog = qEnvironmentVariable("NEMRIX_MESSAGE_BOX_LOG"); !boxLog.isEmpty()) {
        const auto buttons = ButtonsOf(flags);
        // Bits 8 to 11 hold the default button's position from 0: MB_YESNO with 0x100 gives index
        // 1, which answers IDNO. A position beyond the buttons falls back to the first.
        const std::size_t defaultIndex = (flags & 0xF00) >> 8;
        QFile file(boxLog);
        // A file that cannot be opened only loses the record; the default answer is still
        // returned.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            file.write((caption + "\n" + text + "\n\n").toUtf8());
        }
        return PressedId(buttons.at(defaultIndex < buttons.size() ? defaultIndex : 0));
    }
    // Guarded pointers, because exec() runs an event loop in which either widget may be destroyed;
    // they then read as null and the restoring below is skipped.
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(IconOf(flags), caption, text);
    const auto buttons = ButtonsOf(flags);
    for (const QMessageBox::StandardButton button : buttons) {
        box.addButton(button);
    }
    const std::size_t defaultIndex = (flags & 0xF00) >> 8;
    box.setDefaultButton(buttons.at(defaultIndex < buttons.size() ? defaultIndex : 0));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, (flags & MB_TOPMOST) != 0);
    if (QScreen* screen = WorkingScreen(active)) {
        // The box has not been shown yet, so it is sized to its content before its width and
        // height are used for centring.
        box.adjustSize();
        const QRect area = screen->availableGeometry();
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    const int pressed = PressedId(box.exec());
    // The window is activated before focus is set, since a widget receives keyboard focus only in
    // the active window.
    if (active) {
        active->activateWindow();
    }
    if (focus) {
        focus->setFocus();
    }
    return pressed;
}
