/*
 * Runs the common part of the picture windows: a bottom bar whose buttons hand the JPEG to a page
 * or save it to a file. Descendants supply the picture through SetJpeg, or bring it up to date in
 * PrepareJpeg, which both paths call before they read FJpeg. UseImage writes a temporary file,
 * reports it through a script in the main page and closes; SaveImageAs leaves the window open.
 * Failures are logged and not shown to the user. The window is on top from just before showing
 * until FTimerActive fires, and closing it activates FTarget.
 */
#include "uDataURLFrmBase.h"

#include "uCommon_files.h"
#include "uCommon_folders.h"
#include "uGlobal.h"
#include "uImageRules.h"
#include "uLogThread.h"
#include "uPageCallbacks.h"
#include "uPlugin_lang.h"
#include "uSkinScheme.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

namespace {

// The object name is more than a label: the style sheet in ColourBottomBar finds the use button by
// it. The parent owns the button.
QPushButton* BarButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

TFrmDataURLBase::TFrmDataURLBase(const WindowOptions& options, QWidget* owner, QString kind,
                                 QString windowName, QString logName, TPageWindowHost host)
    : TFrmBase(options, owner),
      FKind(std::move(kind)),
      FWindowName(std::move(windowName)),
      FLogName(std::move(logName)),
      FHost(std::move(host)) {
    // Qt deletes the window after an accepted close, so it must be created with new, and pointers
    // kept to it go stale.
    setAttribute(Qt::WA_DeleteOnClose);
    bool isMain = false;
    // FTarget only says which window to activate on closing, so the main window will do here and
    // isMain is not looked at. UseImage searches again by name, because the window may be gone by
    // then.
    FTarget = TFrmBase::FindFormByDirectName(FWindowName, isMain);
    if (FTarget == nullptr) {
        FTarget = owner;
    }
    FBottomBar = new QWidget(PanelBase());
    FBottomBar->setObjectName(QStringLiteral("PnlBottom"));
    FBottomBar->setFixedHeight(56);
    FBottomLayout = new QHBoxLayout(FBottomBar);
    FBottomLayout->setContentsMargins(10, 10, 10, 10);
    LblSaveAs = BarButton(QStringLiteral("LblSaveAs"),
                          GetPluginLangStr(QStringLiteral("8112"), QStringLiteral("이미지 저장")),
                          FBottomBar);
    QFont underlined = LblSaveAs->font();
    underlined.setUnderline(true);
    LblSaveAs->setFont(underlined);
    LblSaveAs->setFlat(true);
    LblOK = BarButton(QStringLiteral("LblOK"),
                      GetPluginLangStr(QStringLiteral("3012"), QStringLiteral("사용")), FBottomBar);
    LblOK->setDefault(true);
    // The use button has the focus when the window opens, so Enter uses the picture.
    LblOK->setFocus();
    LblCancel =
        BarButton(QStringLiteral("LblCancel"),
                  GetPluginLangStr(QStringLiteral("3001"), QStringLiteral("취소")), FBottomBar);
    // The stretch takes up the free width and keeps the three buttons at the right; a control
    // inserted at index 0 lands on the left.
    FBottomLayout->addStretch();
    FBottomLayout->addWidget(LblSaveAs);
    FBottomLayout->addWidget(LblOK);
    FBottomLayout->addWidget(LblCancel);
    ColourBottomBar();
    connect(LblOK, &QPushButton::clicked, this, &TFrmDataURLBase::UseImage);
    connect(LblCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(LblSaveAs, &QPushButton::clicked, this, &TFrmDataURLBase::SaveImageAs);

    FTimerActive.setSingleShot(true);
    FTimerActive.setInterval(500);
    // Told to the window in place: showing the window again would break a drag under way.
    connect(&FTimerActive, &QTimer::timeout, this, [this] {
        // setWindowFlags would hide the window. overrideWindowFlags changes only the widget's own
        // record, so the native window is told separately below.
        overrideWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
        // There is no handle until the native window has been created.
        if (QWindow* window = windowHandle()) {
            window->setFlag(Qt::WindowStaysOnTopHint, false);
        }
    });
}

void TFrmDataURLBase::ColourBottomBar() {
    // The bar with its top line, and the use button whose text takes the hover colour under the
    // mouse, in the window's colour scheme.
    FBottomBar->setAttribute(Qt::WA_StyledBackground);
    // The colours are read once, when the window is made. The selectors match object names, and
    // QColor::name gives "#rrggbb" without alpha.
    FBottomBar->setStyleSheet(
        QStringLiteral("#PnlBottom { background: %1; border-top: 1px solid %2; }"
                       "#LblOK { background: %3; color: %4; border: none; padding: 5px 16px; }"
                       "#LblOK:hover { color: %5; }")
            .arg(SchemeColor(PanelBottomColor).name(), SchemeColor(BorderOuterColor).name(),
                 SchemeColor(ButtonBgColor).name(), SchemeColor(ButtonTextColor).name(),
                 SchemeColor(ButtonTextColorOver).name()));
}

void TFrmDataURLBase::keyPressEvent(QKeyEvent* event) {
    // Enter clicks the button that has the focus ("취소" cancels); elsewhere it uses the picture,
    // as the window's default button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        // With the focus on LblSaveAs, Enter opens the save dialog. A disabled button, a field
        // that is no button, or no focus at all falls through to UseImage.
        if (focused != nullptr && focused->isEnabled() && isAncestorOf(focused)) {
            focused->click();
        } else {
            UseImage();
        }
        // The key is not passed on, so the base class cannot act on the same Enter again.
        return;
    }
    TFrmBase::keyPressEvent(event);
}

// The text is joined directly to the class name, so callers start it with a blank.
void TFrmDataURLBase::LogEvent(const QString& text) const {
    LogThread->Log(QStringLiteral("EVENT"), FormClassName() + text);
}

// LocalAppDataPath must end with a separator, as "tmp" is appended directly. The folder is made
// here, so the caller can write at once.
QString TFrmDataURLBase::NewTempPath() const {
    const QString folder = AppInfo.LocalAppDataPath + QStringLiteral("tmp");
    TCommonClass::ForceDirectoriesSafe(folder);
    return folder + u'/' + FKind + u'_' + TCommonClass::GetTimeStampId() + QStringLiteral(".jpg");
}

void TFrmDataURLBase::UseImage() {
    try {
        bool isMain = false;
        const TFrmBase* target = TFrmBase::FindFormByDirectName(FWindowName, isMain);
        // The page is told only if the named window is still open, is not the main window and has
        // a browser view. Otherwise nothing is written and this window just closes.
        if (target != nullptr && !isMain && target->BrowserView() != nullptr) {
            QString dataUrl;
            // A failure here does not stop the callback. dataUrl is set last, so if the picture is
            // empty or the write fails, the page still gets its call, with an empty URL of length
            // 0.
            try {
                PrepareJpeg();
                FPath = NewTempPath();
                if (FJpeg.isEmpty()) {
                    throw std::runtime_error("no picture to write");
                }
                WriteFileBytes(FPath, FJpeg);
                dataUrl = JpegDataUrl(FJpeg);
            } catch (const std::exception& error) {
                LogEvent(u' ' + FLogName + QStringLiteral(" 1 Error: ") +
                         QString::fromUtf8(error.what()));
            }
            try {
                // The host may leave RunMainScript unset; the file is written all the same.
                if (FHost.RunMainScript) {
                    // The script runs in the main page, so the window name is what tells it where
                    // the picture belongs. The first number is the file's size in bytes, 0 if
                    // there is no such file; the second is the length of the URL text, not of the
                    // picture.
                    FHost.RunMainScript(BuildPageCallback(
                        QStringLiteral("onCaptureRectangleOrClipboardPaste"),
                        {FKind, FWindowName, FPath, qint64(QFileInfo(FPath).size()), dataUrl,
                         qint64(dataUrl.size())}));
                }
            } catch (const std::exception& error) {
                LogEvent(QStringLiteral(" onCaptureRectangleOrClipboardPaste Error: ") +
                         QString::fromUtf8(error.what()));
            }
        }
    } catch (const std::exception& error) {
        LogEvent(u' ' + FLogName + QStringLiteral(" Error: ") + QString::fromUtf8(error.what()));
    }
    // Reached on every path, after a logged error too.
    close();
}

void TFrmDataURLBase::SaveImageAs() {
    try {
        PrepareJpeg();
        QString folder = SaveDialogFolder(FHost);
        // The proposed name is appended directly, so "/a/b" has to become "/a/b/" first.
        if (!folder.endsWith(u'/')) {
            folder += u'/';
        }
        const std::optional<QString> path = RunSaveDialog(
            this, FHost,
            folder + FKind + u'_' + TCommonClass::GetTimeStampId() + QStringLiteral(".jpg"),
            QStringLiteral("jpg"));
        // No path means that the dialog gave no choice: nothing is written and the window stays
        // open.
        if (path) {
            WriteFileBytes(*path, FJpeg);
        }
    } catch (const std::exception& error) {
        LogEvent(QStringLiteral(" SaveImageAs Error: ") + QString::fromUtf8(error.what()));
    }
}

void TFrmDataURLBase::DoBeforeShowForm() {
    // Changing this flag on a visible window would hide it, so it is set before showing. It is set
    // at each showing because the timer takes it away again.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    TFrmBase::DoBeforeShowForm();
}

void TFrmDataURLBase::DoAfterShowForm() {
    TFrmBase::DoAfterShowForm();
    // Started only once the window is shown, so the half second does not run out while it is still
    // being prepared.
    FTimerActive.start();
}

void TFrmDataURLBase::closeEvent(QCloseEvent* event) {
    TFrmBase::closeEvent(event);
    // The base class may refuse the close, and then the activation must stay here. FTarget is a
    // QPointer and reads null once that window has been deleted.
    if (event->isAccepted() && FTarget) {
        FTarget->activateWindow();
    }
}
