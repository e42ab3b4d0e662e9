// The send window's file list: what the user or the page adds, what is ticked, and the offer
// built from it.
#include "uP2PFileSendFrm.h"

#include "uCommon_files.h"
#include "uCommon_text.h"
#include "uGlobal.h"
#include "uProductInfo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QTreeWidget>

namespace {

// Appends path and, for a folder, everything below it (the folder first), each with its folder
// text; false when path is neither a file nor a folder.
bool ExpandOffer(const QString& path, QStringList& paths, QStringList& folders) {
    const QFileInfo info(path);
    if (info.isDir()) {
        QStringList folderPaths, folderNames;
        // Both lists run in step, and value(i) yields an empty text, not an out-of-range access,
        // if the names are fewer.
        TCommonClass::GetFolderFiles(path, true, folderPaths, folderNames);
        for (qsizetype i = 0; i < folderPaths.size(); ++i) {
            paths << folderPaths.at(i);
            // The folder itself is a top-level entry: its folder text is empty.
            folders << (i == 0 ? QString() : folderNames.value(i));
        }
        return true;
    }
    if (info.isFile()) {
        paths << path;
        folders << QString();
        return true;
    }
    return false;
}

// An unset list means nothing was chosen yet; later calls append, and repeated paths are kept.
void Remember(std::optional<QStringList>& list, const QStringList& paths) {
    if (!list) {
        list = QStringList();
    }
    *list << paths;
}

}  // namespace

// The batch is collected and counted before a row or the offer changes, so a batch over the limit
// adds nothing, not even the paths that still fitted. A folder counts with everything below it:
// with a limit of 100 and 98 entries offered, a folder holding two files brings 3 more, and 101 is
// refused. Rows outside the offer do not count.
void TFrmP2PFileSend::AddFiles(const QStringList& paths, bool picked) {
    QStringList batchPaths, batchFolders, topLevel;
    const QStringList rows = RowPaths(false);
    const int limit = MyInfo.P2PMaxFileCount;
    for (const QString& raw : paths) {
        // Made absolute first, since the duplicate test compares texts.
        const QString path = QFileInfo(raw).absoluteFilePath();
        // ExpandOffer has to come last, because it already appends to the batch. The tests before
        // it skip a path that is offered (also inside an offered folder), repeated in this call or
        // listed unticked.
        if (FPaths.contains(path) || batchPaths.contains(path) || rows.contains(path) ||
            !ExpandOffer(path, batchPaths, batchFolders)) {
            continue;
        }
        topLevel << path;
        if (FPaths.size() + batchPaths.size() > limit) {
            MessageBox(LimitText(
                7007, "한 번에 전송할 수 있는 파일 및 폴더의 총 개수는 %s개로 제한됩니다.",
                QString::number(limit)));
            return;
        }
    }
    {
        // Setting a check state makes the tree emit itemChanged, here before the offer lists below
        // are up to date.
        const QSignalBlocker quiet(FileList());
        for (const QString& path : topLevel) {
            const QFileInfo info(path);
            QTreeWidgetItem* row = AddRow(path, path, info.isDir(), info.size());
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, picked ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Unpicked rows stay out of the offer until RebuildOffer finds them ticked.
    if (picked) {
        FPaths << batchPaths;
        FFolders << batchFolders;
    }
    ViewBeforeSendFilesInfo();
}

QStringList TFrmP2PFileSend::RowPaths(bool tickedOnly) const {
    QStringList paths;
    for (int i = 0; i < FileList()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = FileList()->topLevelItem(i);
        if (!tickedOnly || row->checkState(0) == Qt::Checked) {
            paths << row->data(0, Qt::UserRole).toString();
        }
    }
    return paths;
}

// Folders are read from disk again, so the offer follows their present contents; a ticked path
// that no longer exists adds nothing.
void TFrmP2PFileSend::RebuildOffer() {
    FPaths.clear();
    FFolders.clear();
    for (const QString& path : RowPaths(true)) {
        ExpandOffer(path, FPaths, FFolders);
    }
    ViewBeforeSendFilesInfo();
}

// Folders count as entries but add no size: a folder with files of 10 and 20 bytes shows 3 entries
// and 30 bytes.
void TFrmP2PFileSend::ViewBeforeSendFilesInfo() {
    qint64 total = 0;
    for (const QString& path : FPaths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            total += info.size();
        }
    }
    FLblSummary->setText(P2PLang(4020, "파일/폴더") + QStringLiteral(" : ") +
                         LimitText(4030, "총 %s개", QString::number(FPaths.size())) +
                         QStringLiteral(", ") + TCommonClass::GetFileSizeText(total));
}

void TFrmP2PFileSend::DeleteFiles() {
    if (!FControlsOn) {
        return;
    }
    // Deleting an item also takes it out of the tree, so the rebuild that follows no longer sees
    // its row.
    qDeleteAll(FileList()->selectedItems());
    RebuildOffer();
    FBtnDelete->hide();
}

void TFrmP2PFileSend::BtnFileAddClick() {
    if (!FControlsOn) {
        return;
    }
    // The list is empty when the user cancels.
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QString(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (!chosen.isEmpty()) {
        Remember(MyInfo.OpenFileDialogFileNames, chosen);
        AddFiles(chosen, true);
    }
}

void TFrmP2PFileSend::dragEnterEvent(QDragEnterEvent* event) {
    // Without this acceptance Qt delivers no drop to the window.
    if (FControlsOn && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TFrmP2PFileSend::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Links that name no local file are left out; a drop of nothing else is not accepted.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (FControlsOn && !paths.isEmpty()) {
        Remember(MyInfo.DragFileNames, paths);
        AddFiles(paths, true);
        event->acceptProposedAction();
    }
}
