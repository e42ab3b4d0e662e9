/*
 * Installs an archive as one transaction over many files. InstallUpdateArchive extracts into the
 * staging folder, then stages each file next to its target, replaces the targets and commits.
 * TInstallTransaction records each placement and each folder it makes; unless Commit was reached,
 * its destructor uses those records to undo the work. Stage must have run for all names before
 * Replace, because errors such as a full disk should show while the old files are still untouched.
 */
#include "uUpdateInstall.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>
#include <vector>

#include "untUnzip.h"

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

// "bin/app" with ".update" becomes "bin/.app.update". Staying in the target's folder keeps both
// names on one file system, which the later rename and the hard link need.
fs::path Beside(const fs::path& target, const char* suffix) {
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

// One file's way into the installation: its new content beside the target, the old one kept
// under a second name (a hard link, so the target is never missing) until the whole archive is
// in.
struct TPlacement {
    fs::path Target, Incoming, Kept;
    // HadOld and Replaced tell RollBack what to do: both set, the kept file goes back; only
    // Replaced, the new file is deleted; Replaced unset, the target was never touched.
    bool HadOld = false;
    bool Replaced = false;
};

// The changes of one archive, taken back unless committed.
class TInstallTransaction {
public:
    explicit TInstallTransaction(const fs::path& targetFolder) : FTargetFolder(targetFolder) {}
    ~TInstallTransaction() {
        if (!FCommitted) {
            RollBack();
        }
    }

    // The new file beside its target: a rename within one file system, else a copy (where a
    // full disk shows, before anything is replaced).
    void Stage(const fs::path& from, const fs::path& relative) {
        TPlacement placement;
        placement.Target = FTargetFolder / relative;
        MakeFolders(placement.Target.parent_path());
        placement.Incoming = Beside(placement.Target, ".update");
        placement.Kept = Beside(placement.Target, ".old");
        // A leftover from an interrupted run would otherwise stand in the way.
        fs::remove(placement.Incoming);
        // Recorded before the file is moved, so that a copy broken off halfway is also removed by
        // RollBack.
        FPlacements.push_back(placement);
        std::error_code failure;
        fs::rename(from, placement.Incoming, failure);
        if (failure == std::errc::cross_device_link) {
            fs::copy_file(from, placement.Incoming);
            fs::permissions(placement.Incoming, fs::status(from).permissions());
        } else if (failure) {
            throw fs::filesystem_error("cannot stage", from, placement.Incoming, failure);
        }
    }

    // Every new file replaces its target, the old one kept aside.
    void Replace() {
        for (TPlacement& placement : FPlacements) {
            // Creating a hard link fails when the name exists, so an old leftover goes first.
            fs::remove(placement.Kept);
            // symlink_status looks at the link itself, so a symbolic link pointing nowhere still
            // counts as an old file.
            placement.HadOld = fs::exists(fs::symlink_status(placement.Target));
            if (placement.HadOld) {
                fs::create_hard_link(placement.Target, placement.Kept);
            }
            fs::rename(placement.Incoming, placement.Target);
            // Set only after the rename succeeded; if it throws, RollBack leaves the target alone.
            placement.Replaced = true;
        }
    }

    void Commit() {
        // From here the new files stay. A kept file that cannot be deleted is no failure; the next
        // Replace of the same target removes it.
        FCommitted = true;
        std::error_code ignored;
        for (const TPlacement& placement : FPlacements) {
            fs::remove(placement.Kept, ignored);
        }
    }

private:
    // Parents are made and recorded first: with only "a" present, "a/b/c" records "a/b", then
    // "a/b/c".
    void MakeFolders(const fs::path& folder) {
        if (fs::exists(folder)) {
            return;
        }
        MakeFolders(folder.parent_path());
        fs::create_directory(folder);
        FMadeFolders.push_back(folder);
    }

    // Runs from the destructor, possibly during an exception, so errors are ignored and the
    // remaining steps still run.
    void RollBack() noexcept {
        std::error_code ignored;
        for (auto placement = FPlacements.rbegin(); placement != FPlacements.rend(); ++placement) {
            if (placement->Replaced && placement->HadOld) {
                fs::rename(placement->Kept, placement->Target, ignored);
            } else if (placement->Replaced) {
                fs::remove(placement->Target, ignored);
            }
            fs::remove(placement->Incoming, ignored);
            fs::remove(placement->Kept, ignored);
        }
        // Children go before parents; remove deletes only empty folders, so one that has gained
        // other content stays.
        for (auto folder = FMadeFolders.rbegin(); folder != FMadeFolders.rend(); ++folder) {
            fs::remove(*folder, ignored);
        }
    }

    fs::path FTargetFolder;
    std::vector<TPlacement> FPlacements;
    std::vector<fs::path> FMadeFolders;
    bool FCommitted = false;
};

}  // namespace

TUpdateInstallResult InstallUpdateArchive(const QString& archivePath, const QString& stagingFolder,
                                          const QString& targetFolder) {
    TUpdateInstallResult result;
    QDir(stagingFolder).removeRecursively();
    if (!QDir().mkpath(stagingFolder)) {
        result.Error = "cannot create the staging folder " + stagingFolder;
        return result;
    }
    try {
        const TZipExtractResult extracted = ExtractZipFile(archivePath, stagingFolder);
        result.Names = extracted.Names;
        if (extracted.Status == TZipStatus::NotZip) {
            result.Error = archivePath + " is not a ZIP archive";
        } else if (!extracted.IsComplete()) {
            result.Error = extracted.Error;
        } else if (extracted.Count == 0) {
            result.Error = archivePath + " holds no file";
        } else {
            const fs::path staging = PathOf(stagingFolder);
            // Lives inside the try block: an exception from Stage or Replace rolls everything back
            // before the handler stores the error text.
            TInstallTransaction transaction(PathOf(targetFolder));
            for (const QString& name : extracted.Names) {
                const fs::path relative = PathOf(name);
                transaction.Stage(staging / relative, relative);
            }
            transaction.Replace();
            transaction.Commit();
            result.Ok = true;
        }
    } catch (const std::exception& failure) {
        result.Error = QString::fromUtf8(failure.what());
    }
    QDir(stagingFolder).removeRecursively();
    return result;
}
